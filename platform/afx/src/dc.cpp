/*
 * Wraps a GDI device context, with most methods forwarding to the GDI function of the same name.
 * Drawing and selection use m_hDC, while the capability and stretch-mode queries read m_hAttribDC;
 * Attach, Detach and FromHandle change both together, so a query describes the context being drawn
 * on.
 */
#include "afxwin.h"

#include "module_state.h"

CRuntimeClass CDC::classCDC{"CDC", sizeof(CDC), 0xFFFF, &AfxCreateObject<CDC>,
                            &CObject::classCObject};

CRuntimeClass* CDC::GetRuntimeClass() const
{
    return &classCDC;
}

CDC::~CDC()
{
    // Runs after the destructor of a derived class, so one that has already given its context back
    // must also have cleared m_hDC, or the handle would be deleted here too.
    if (m_hDC != nullptr)
        ::DeleteDC(Detach());
}

HDC CDC::GetSafeHdc() const
{
    // The volatile copy keeps the compiler from folding the null test away on the assumption that
    // `this` is never null.
    const CDC* volatile pSelf = this;
    return pSelf == nullptr ? nullptr : pSelf->m_hDC;
}

CDC* CDC::FromHandle(HDC hDC)
{
    if (hDC == nullptr)
        return nullptr;
    // Indexing adds an empty slot for an unknown handle, and the reference lets the code below
    // fill it in place. The map owns the wrapper, so callers must not delete it.
    auto& pDC = afx::detail::State().temporaryDCs[hDC];
    if (!pDC)
    {
        pDC = std::make_unique<CDC>();
        pDC->m_hDC = hDC;
        pDC->m_hAttribDC = hDC;
    }
    return pDC.get();
}

BOOL CDC::Attach(HDC hDC)
{
    // A handle already held is not replaced, since nothing would then delete it.
    if (hDC == nullptr || m_hDC != nullptr)
        return FALSE;
    m_hDC = hDC;
    m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach()
{
    const HDC hDC = m_hDC;
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return hDC;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    // A null pDC asks GDI for a context compatible with the screen. If creation fails, Attach
    // receives null and returns FALSE.
    return Attach(::CreateCompatibleDC(pDC != nullptr ? pDC->m_hDC : nullptr));
}

BOOL CDC::DeleteDC()
{
    if (m_hDC == nullptr)
        return FALSE;
    return ::DeleteDC(Detach());
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    if (pObject == nullptr)
        return nullptr;
    return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    if (pBitmap == nullptr)
        return nullptr;
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, pBitmap->m_hObject)));
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    if (pBrush == nullptr)
        return nullptr;
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, pBrush->m_hObject)));
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject)
{
    return ::SelectObject(m_hDC, hObject);
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground)
{
    const HPALETTE hPalette = pPalette != nullptr ? static_cast<HPALETTE>(*pPalette) : nullptr;
    return CPalette::FromHandle(::SelectPalette(m_hDC, hPalette, bForceBackground));
}

UINT CDC::RealizePalette()
{
    return ::RealizePalette(m_hDC);
}

void CDC::UpdateColors()
{
    ::UpdateColors(m_hDC);
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                 DWORD dwRop)
{
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, DWORD dwRop)
{
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, nSrcWidth,
                        nSrcHeight, dwRop);
}

int CDC::SetStretchBltMode(int nStretchMode)
{
    return ::SetStretchBltMode(m_hDC, nStretchMode);
}

int CDC::GetStretchBltMode() const
{
    return ::GetStretchBltMode(m_hAttribDC);
}

int CDC::GetDeviceCaps(int nIndex) const
{
    return ::GetDeviceCaps(m_hAttribDC, nIndex);
}
