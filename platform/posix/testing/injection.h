// Injected failures as the test interface's parts count them: calls that still succeed, then
// calls that fail.
#pragma once

namespace posixtest
{

struct Injection
{
    int pass = 0;
    int count = 0;

    // True when this call is one of those that fail.
    bool Take()
    {
        if (count <= 0)
            return false;
        if (pass > 0)
        {
            --pass;
            return false;
        }
        --count;
        return true;
    }
};

} // namespace posixtest
