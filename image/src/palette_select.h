// A palette that an image routine selects into a device context for the time of one call.
#pragma once

#include "afxwin.h"

namespace image
{

// Selects a palette as a foreground palette and realizes it; the end of the scope selects the
// palette before back, in the foreground too, and realizes again. A null palette: nothing.
class ForegroundPalette
{
public:
    ForegroundPalette(CDC& dc, CPalette* pPalette) : m_dc(dc), m_bSelected(pPalette != nullptr)
    {
        if (!m_bSelected)
            return;
        m_pOldPalette = dc.SelectPalette(pPalette, FALSE);
        dc.RealizePalette();
    }
    ~ForegroundPalette()
    {
        if (!m_bSelected)
            return;
        m_dc.SelectPalette(m_pOldPalette, FALSE);
        m_dc.RealizePalette();
    }
    ForegroundPalette(const ForegroundPalette&) = delete;
    ForegroundPalette& operator=(const ForegroundPalette&) = delete;

private:
    CDC& m_dc;
    bool m_bSelected;
    CPalette* m_pOldPalette = nullptr;
};

} // namespace image
