// GDI's part of the test interface: creation failures, realizations and sizing calls that
// report no size through GDI's hooks, and object counts.
#include "hooks.h"
#include "injection.h"
#include "objects.h"
#include "test_gdi.h"

namespace
{

struct GdiState
{
    posixtest::Injection creations;
    int realizations = 0;
    int unsizedSizings = 0; // sizing calls still to report no size
};

GdiState& State()
{
    static GdiState state;
    return state;
}

bool RefuseCreation()
{
    return State().creations.Take();
}

void CountRealization()
{
    ++State().realizations;
}

bool ReportsNoSize()
{
    if (State().unsizedSizings <= 0)
        return false;
    --State().unsizedSizings;
    return true;
}

// Installed as a test that uses this interface starts.
[[maybe_unused]] const bool s_installed = []
{
    auto& hooks = posix::gdi::InstalledHooks();
    hooks.refuseCreation = RefuseCreation;
    hooks.realizing = CountRealization;
    hooks.reportsNoSize = ReportsNoSize;
    return true;
}();

} // namespace

namespace posixtest
{

void FailNextGdiCreations(int count)
{
    FailGdiCreationsAfter(0, count);
}

void FailGdiCreationsAfter(int pass, int count)
{
    State().creations = {pass, count};
}

void ReportNoSizeInNextSizings(int count)
{
    State().unsizedSizings = count;
}

int PendingGdiCreationFailures()
{
    return State().creations.count;
}

int LiveGdiObjects(GdiKind kind)
{
    using namespace posix::gdi;
    int count = 0;
    ForEachObject(
        [&](HGDIOBJ, const Object& object)
        {
            const DcObject* dc = std::get_if<DcObject>(&object);
            const bool match =
                (kind == GdiKind::Bitmap && std::holds_alternative<BitmapObject>(object)) ||
                (kind == GdiKind::Palette && std::holds_alternative<PaletteObject>(object)) ||
                (kind == GdiKind::Brush && std::holds_alternative<BrushObject>(object)) ||
                (kind == GdiKind::MemoryDc && dc && dc->memory) ||
                (kind == GdiKind::WindowDc && dc && !dc->memory);
            count += match ? 1 : 0;
        });
    return count;
}

int PaletteRealizations()
{
    return State().realizations;
}

} // namespace posixtest
