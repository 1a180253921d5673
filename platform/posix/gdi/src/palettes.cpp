// Logical palettes, their selection and realization into the system palette of a palette
// device, UpdateColors and nearest-colour lookups. On a true-colour display realization
// maps nothing (0) and UpdateColors has nothing to do (FALSE), as on Windows.
#include "dc_surface.h"
#include "hooks.h"
#include "objects.h"
#include "system_palette.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

using namespace posix::gdi;

namespace
{

// The system palette's colours in order, each with its index: the first entry of a colour is
// found without a scan of the whole palette for each colour realized (256 x 256 comparisons on
// an 8-bit display).
class SystemColorIndex
{
public:
    // Sorted again only when the system palette is not the one last indexed: realizations in a
    // row mostly find it as the last one left it.
    void Update(const std::vector<COLORREF>& system)
    {
        if (system == indexed_)
            return;
        indexed_ = system;
        order_.clear();
        order_.reserve(system.size());
        for (size_t i = 0; i < system.size(); ++i)
            order_.emplace_back(system[i], i);
        std::sort(order_.begin(), order_.end());
    }

    // The lowest index holding the colour, or -1.
    int Find(COLORREF color) const
    {
        const auto at = std::lower_bound(order_.begin(), order_.end(), Item{color, 0});
        return at != order_.end() && at->first == color ? static_cast<int>(at->second) : -1;
    }

    void Replace(size_t index, COLORREF before, COLORREF after)
    {
        indexed_[index] = after;
        order_.erase(std::lower_bound(order_.begin(), order_.end(), Item{before, index}));
        order_.insert(std::lower_bound(order_.begin(), order_.end(), Item{after, index}),
                      Item{after, index});
    }

private:
    using Item = std::pair<COLORREF, size_t>;
    std::vector<COLORREF> indexed_;
    std::vector<Item> order_;
};

struct RealizationState
{
    std::vector<bool> taken;      // free system entries a foreground palette holds
    std::vector<COLORREF> before; // the system palette before its last change
    SystemColorIndex colors;      // of the system palette
};

RealizationState& Realization()
{
    static RealizationState state;
    return state;
}

PaletteObject* PaletteOf(const DcObject& dc)
{
    PaletteObject* palette = LookupAs<PaletteObject>(dc.attributes.palette);
    return palette ? palette : LookupAs<PaletteObject>(DefaultPalette());
}

bool IsReserved(size_t index, size_t size)
{
    // The 20 static colours: the first and last ten entries of a 256-entry palette; smaller
    // system palettes are all static.
    constexpr size_t kHalf = kReservedColors / 2;
    return size < 256 || index < kHalf || index >= size - kHalf;
}

COLORREF ColorOf(const PALETTEENTRY& e)
{
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

posix::gdi::PaletteChangedListener s_paletteChanged = nullptr;

// Maps every entry; a foreground realization may take free entries for colours the system
// palette lacks. Returns the number of system entries changed.
UINT Realize(DcObject& dc, const PaletteObject& palette, bool foreground)
{
    std::vector<COLORREF>& system = SystemPaletteStorage();
    RealizationState& state = Realization();
    state.taken.resize(system.size(), false);
    if (foreground)
        std::fill(state.taken.begin(), state.taken.end(), false);
    SystemColorIndex& colors = state.colors;
    colors.Update(system);
    // Entries only become taken here, so every entry before this one stays unusable.
    size_t nextFree = 0;
    UINT changed = 0;
    dc.paletteMap.clear();
    dc.paletteMap.reserve(palette.entries.size());
    for (const PALETTEENTRY& entry : palette.entries)
    {
        const COLORREF color = ColorOf(entry);
        int index = colors.Find(color);
        if (index >= 0 && !IsReserved(static_cast<size_t>(index), system.size()))
            state.taken[static_cast<size_t>(index)] = true;
        if (index < 0 && foreground)
        {
            while (nextFree < system.size() &&
                   (IsReserved(nextFree, system.size()) || state.taken[nextFree]))
                ++nextFree;
            if (nextFree < system.size())
            {
                if (changed == 0)
                    state.before = system;
                colors.Replace(nextFree, system[nextFree], color);
                system[nextFree] = color;
                state.taken[nextFree] = true;
                index = static_cast<int>(nextFree);
                ++changed;
            }
        }
        if (index < 0)
            index = NearestIndex(system, color);
        dc.paletteMap.push_back(index);
    }
    return changed;
}

} // namespace

HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal)
{
    if (!plpal)
    {
        SetError(kErrorInvalidParameter);
        return nullptr;
    }
    // The version is not checked, as on Windows; entries follow the two WORDs.
    const size_t count = plpal->palNumEntries;
    // Copied as bytes: the declared array holds one entry.
    const auto* entries = reinterpret_cast<const BYTE*>(plpal) + offsetof(LOGPALETTE, palPalEntry);
    PaletteObject palette;
    palette.entries.resize(count);
    if (count != 0)
        std::memcpy(palette.entries.data(), entries, count * sizeof(PALETTEENTRY));
    return static_cast<HPALETTE>(Insert(std::move(palette)));
}

UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries)
{
    const PaletteObject* palette = LookupAs<PaletteObject>(hpal);
    if (!palette)
        return 0;
    const auto size = static_cast<UINT>(palette->entries.size());
    if (!pPalEntries)
        return size;
    if (iStart >= size)
        return 0;
    const UINT count = std::min(cEntries, size - iStart);
    std::copy_n(palette->entries.begin() + iStart, count, pPalEntries);
    return count;
}

UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries)
{
    if (!LookupDc(hdc) || !IsPaletteDevice())
        return 0;
    const std::vector<COLORREF>& system = SystemPaletteStorage();
    const auto size = static_cast<UINT>(system.size());
    if (!pPalEntries)
        return size;
    if (iStart >= size)
        return 0;
    const UINT count = std::min(cEntries, size - iStart);
    for (UINT i = 0; i < count; ++i)
    {
        const COLORREF c = system[iStart + i];
        pPalEntries[i] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
    }
    return count;
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd)
{
    DcObject* dc = LookupDc(hdc);
    if (!dc)
    {
        SetError(kErrorInvalidHandle);
        return nullptr;
    }
    if (!LookupAs<PaletteObject>(hPal))
        return nullptr;
    dc->attributes.paletteBackground = bForceBkgd != FALSE;
    return std::exchange(dc->attributes.palette, hPal);
}

UINT WINAPI RealizePalette(HDC hdc)
{
    DcObject* dc = LookupDc(hdc);
    if (!dc)
    {
        SetError(kErrorInvalidHandle);
        return GDI_ERROR;
    }
    if (const auto realizing = InstalledHooks().realizing)
        realizing();
    if (!IsPaletteDevice())
        return 0;
    const UINT changed = Realize(*dc, *PaletteOf(*dc), !dc->attributes.paletteBackground);
    if (changed > 0)
    {
        // Every on-screen index now shows its new colour.
        const posix::display::Framebuffer& screen = Screen();
        posix::display::Current().Present({0, 0, screen.width, screen.height});
        if (s_paletteChanged)
            s_paletteChanged(dc->hwnd);
    }
    return changed;
}

BOOL WINAPI UpdateColors(HDC hdc)
{
    const DcObject* dc = LookupDc(hdc);
    DcSurface surface;
    if (!dc || dc->memory || !IsPaletteDevice() || !SurfaceOf(*dc, surface))
        return FALSE;
    const RealizationState& state = Realization();
    const std::vector<COLORREF>& system = SystemPaletteStorage();
    if (state.before.size() != system.size())
        return TRUE;
    // Each pixel keeps the colour it showed before the system palette last changed.
    for (int y = surface.clip.top; y < surface.clip.bottom; ++y)
        for (int x = surface.clip.left; x < surface.clip.right; ++x)
        {
            const std::uint32_t raw = ReadRaw(surface.view, x, y);
            if (raw < state.before.size())
                WriteRaw(surface.view, x, y,
                         static_cast<std::uint32_t>(NearestIndex(system, state.before[raw])));
        }
    PresentChange(surface, surface.clip);
    return TRUE;
}

UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color)
{
    const PaletteObject* palette = LookupAs<PaletteObject>(h);
    if (!palette || palette->entries.empty())
        return CLR_INVALID;
    std::vector<COLORREF> colors;
    for (const PALETTEENTRY& e : palette->entries)
        colors.push_back(ColorOf(e));
    return static_cast<UINT>(NearestIndex(colors, color & 0xFFFFFF));
}

void posix::gdi::SetPaletteChangedListener(PaletteChangedListener listener)
{
    s_paletteChanged = listener;
}
