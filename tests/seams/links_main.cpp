// Linked with one module's library whole, and with what the module declares it uses alone.
int main()
{
    return 0;
}
