// Linked with one layer of the plug-in, whole, and the layers below it only:
// the link fails if the layer calls anything above it.
int main()
{
    return 0;
}
