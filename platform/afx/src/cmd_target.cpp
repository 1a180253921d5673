/*
 * Holds the root of the message maps and the lookup that climbs from an object's most derived map
 * to this root and returns the first entry whose message number matches.
 */
#include "afxwin.h"

CRuntimeClass CCmdTarget::classCCmdTarget{"CCmdTarget", sizeof(CCmdTarget), 0xFFFF,
                                          &AfxCreateObject<CCmdTarget>, &CObject::classCObject};

CRuntimeClass* CCmdTarget::GetRuntimeClass() const
{
    return &classCCmdTarget;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The null base function ends the walk in FindMessageEntry, and the zero count keeps the null
    // entry pointer from being read.
    static const AFX_MSGMAP s_map{nullptr, nullptr, 0};
    return &s_map;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage) const
{
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != nullptr;
         pMap = pMap->pfnGetBaseMap != nullptr ? pMap->pfnGetBaseMap() : nullptr)
    {
        for (size_t i = 0; i < pMap->nCount; ++i)
        {
            if (pMap->lpEntries[i].nMessage == nMessage)
                return &pMap->lpEntries[i];
        }
    }
    return nullptr;
}
