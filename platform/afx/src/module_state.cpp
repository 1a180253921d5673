/*
 * Holds the one process-wide state, built on the first call to State, and empties its temporary
 * wrappers, cutting each from its handle first so that destroying it leaves the handle alone.
 */
#include "module_state.h"

namespace afx::detail
{

ModuleState::~ModuleState()
{
    FreeTemporaryObjects();
}

ModuleState& State()
{
    static ModuleState s_state;
    return s_state;
}

void FreeTemporaryObjects()
{
    ModuleState& state = State();
    for (auto& [hWnd, pWnd] : state.temporaryWnds)
        pWnd->m_hWnd = nullptr;
    state.temporaryWnds.clear();
    for (auto& [hDC, pDC] : state.temporaryDCs)
        pDC->Detach();
    state.temporaryDCs.clear();
    for (auto& [key, pObject] : state.temporaryGdiObjects)
        pObject->Detach();
    state.temporaryGdiObjects.clear();
}

} // namespace afx::detail
