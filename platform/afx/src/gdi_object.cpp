/*
 * Wraps GDI handles in objects that own them: the Create and Load functions pass their new handle
 * to Attach, and the destructor deletes whatever is still held. FromHandle instead returns a
 * temporary wrapper kept in the shared module state, which is detached before it is destroyed so
 * that the GDI object survives. Such a pointer must not be kept beyond the message being handled.
 */
#include "afxwin.h"

#include "module_state.h"

namespace
{

// A wrapper of class T for a handle nobody attached, freed at the next idle time.
template <class T> T* TemporaryObject(HGDIOBJ hObject, const CRuntimeClass* pClass)
{
    if (hObject == nullptr)
        return nullptr;
    // The key pairs the handle with the class, so one handle requested as CGdiObject and as
    // CBitmap gets two wrappers. With the handle alone as key, the cast below could treat a plain
    // CGdiObject as a CBitmap.
    auto& pObject = afx::detail::State().temporaryGdiObjects[{hObject, pClass}];
    if (!pObject)
    {
        auto pNew = std::make_unique<T>();
        pNew->m_hObject = hObject;
        pObject = std::move(pNew);
    }
    return static_cast<T*>(pObject.get());
}

} // namespace

CRuntimeClass CGdiObject::classCGdiObject{"CGdiObject", sizeof(CGdiObject), 0xFFFF,
                                          &AfxCreateObject<CGdiObject>, &CObject::classCObject};

CRuntimeClass* CGdiObject::GetRuntimeClass() const
{
    return &classCGdiObject;
}

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

HGDIOBJ CGdiObject::GetSafeHandle() const
{
    const CGdiObject* volatile pSelf = this;
    return pSelf == nullptr ? nullptr : pSelf->m_hObject;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    return TemporaryObject<CGdiObject>(hObject, &classCGdiObject);
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    // Refusing null is what lets the Create and Load functions return Attach's result directly: a
    // failed GDI call comes out as FALSE.
    if (hObject == nullptr || m_hObject != nullptr)
        return FALSE;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    // Ownership passes to the caller, and the destructor then finds nothing to delete.
    const HGDIOBJ hObject = m_hObject;
    m_hObject = nullptr;
    return hObject;
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == nullptr)
        return FALSE;
    // Detach empties the object before the delete, so even when GDI refuses, the destructor does
    // not try the same handle again.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const
{
    return ::GetObjectW(m_hObject, nCount, lpObject);
}

CRuntimeClass CBitmap::classCBitmap{"CBitmap", sizeof(CBitmap), 0xFFFF, &AfxCreateObject<CBitmap>,
                                    &CGdiObject::classCGdiObject};

CRuntimeClass* CBitmap::GetRuntimeClass() const
{
    return &classCBitmap;
}

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap)
{
    return TemporaryObject<CBitmap>(hBitmap, &classCBitmap);
}

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), afx::detail::ResourceId(nIDResource)));
}

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName)
{
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    // The bitmap takes its colour format from the given context. A fresh memory context has a
    // monochrome bitmap selected and so yields a monochrome one.
    return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

int CBitmap::GetBitmap(BITMAP* pBitMap)
{
    return GetObject(sizeof(BITMAP), pBitMap);
}

CRuntimeClass CPalette::classCPalette{"CPalette", sizeof(CPalette), 0xFFFF,
                                      &AfxCreateObject<CPalette>, &CGdiObject::classCGdiObject};

CRuntimeClass* CPalette::GetRuntimeClass() const
{
    return &classCPalette;
}

CPalette* CPalette::FromHandle(HPALETTE hPalette)
{
    return TemporaryObject<CPalette>(hPalette, &classCPalette);
}

BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette)
{
    return Attach(::CreatePalette(lpLogPalette));
}

int CPalette::GetEntryCount()
{
    // For a palette GetObjectW stores just the number of entries, as a WORD, so two bytes hold the
    // whole answer.
    WORD nEntries = 0;
    if (m_hObject == nullptr || GetObject(sizeof(nEntries), &nEntries) == 0)
        return 0;
    return nEntries;
}

CRuntimeClass CBrush::classCBrush{"CBrush", sizeof(CBrush), 0xFFFF, &AfxCreateObject<CBrush>,
                                  &CGdiObject::classCGdiObject};

CRuntimeClass* CBrush::GetRuntimeClass() const
{
    return &classCBrush;
}

CBrush* CBrush::FromHandle(HBRUSH hBrush)
{
    return TemporaryObject<CBrush>(hBrush, &classCBrush);
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    return Attach(::CreateSolidBrush(crColor));
}
