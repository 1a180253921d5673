// Logical palettes from DIB colour tables.
#include "dibapi.h"
#include "global_block.h"

namespace
{

constexpr WORD nPaletteVersion = 0x300;
// A LOGPALETTE with its one declared entry, then one more entry per colour.
constexpr SIZE_T nPaletteBlockBase = sizeof(LOGPALETTE);

} // namespace

BOOL CreateBmpPalette(const BITMAPINFO* lpbi, const RGBQUAD* pColors, CPalette* pPalette)
{
    if (lpbi == nullptr || pColors == nullptr || pPalette == nullptr ||
        pPalette->m_hObject != nullptr)
        return FALSE;
    // palNumEntries is 16 bits wide: the count is narrowed to it.
    const auto nCount = static_cast<WORD>(GetBmpColorCount(*lpbi));
    if (nCount == 0)
        return FALSE;

    const image::GlobalBlock block =
        image::GlobalBlock::Allocate(nPaletteBlockBase + nCount * sizeof(PALETTEENTRY));
    if (!block)
        return FALSE;
    const image::GlobalLockScope lock(block.Get());
    if (lock.Data() == nullptr)
        return FALSE;

    auto* pLogPalette = reinterpret_cast<LOGPALETTE*>(lock.Data());
    pLogPalette->palVersion = nPaletteVersion;
    pLogPalette->palNumEntries = nCount;
    PALETTEENTRY* pEntries = pLogPalette->palPalEntry; // nCount entries, the block's tail
    for (WORD i = 0; i < nCount; ++i)
        pEntries[i] = {pColors[i].rgbRed, pColors[i].rgbGreen, pColors[i].rgbBlue, 0};
    return pPalette->CreatePalette(pLogPalette);
}
