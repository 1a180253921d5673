// Runtime classes: creation through the class record and the derivation chain.
#include "afxwin.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Checks that a class record can create its class by itself and that kind tests follow the links
// between records. CCreatableFrame supplies a record with a creation function and returns it from
// GetRuntimeClass, which ties an object to its place in the chain.
class CCreatableFrame : public CFrameWnd
{
public:
    static CRuntimeClass classCCreatableFrame;
    CRuntimeClass* GetRuntimeClass() const override { return &classCCreatableFrame; }
};

// The last member links to the base record and is what the kind tests follow. Only its address is
// taken here, so the order in which static records are initialised does not matter.
CRuntimeClass CCreatableFrame::classCCreatableFrame{"CCreatableFrame", sizeof(CCreatableFrame),
                                                    0xFFFF, &AfxCreateObject<CCreatableFrame>,
                                                    &CFrameWnd::classCFrameWnd};

TEST(RuntimeClass, CreateObjectMakesTheDerivedClass)
{
    // The caller owns the new object, here through a CObject pointer.
    std::unique_ptr<CObject> pObject(CCreatableFrame::classCCreatableFrame.CreateObject());
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(pObject->GetRuntimeClass(), &CCreatableFrame::classCCreatableFrame);
    EXPECT_NE(dynamic_cast<CCreatableFrame*>(pObject.get()), nullptr);
}

TEST(RuntimeClass, KindFollowsTheBaseChain)
{
    // No window is created; the kind test needs only the object's class record.
    const CCreatableFrame frame;
    struct Case
    {
        const CRuntimeClass* pClass;
        BOOL bExpected;
    };
    // The walk goes from CCreatableFrame up through CFrameWnd, CWnd and CCmdTarget to CObject.
    // CWinApp and CDC are not on that path, so they give FALSE.
    const Case cases[] = {
        {&CCreatableFrame::classCCreatableFrame, TRUE},
        {&CFrameWnd::classCFrameWnd, TRUE},
        {&CWnd::classCWnd, TRUE},
        {&CCmdTarget::classCCmdTarget, TRUE},
        {&CObject::classCObject, TRUE},
        {&CWinApp::classCWinApp, FALSE},
        {&CDC::classCDC, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame.IsKindOf(c.pClass), c.bExpected) << c.pClass->m_lpszClassName;
}

TEST(RuntimeClass, AbstractClassesAreNotCreatable)
{
    // A class that cannot be created yields null, so callers have to test the result.
    EXPECT_EQ(CObject::classCObject.CreateObject(), nullptr);
    EXPECT_EQ(CWinApp::classCWinApp.CreateObject(), nullptr);
    EXPECT_TRUE(CPalette::classCPalette.IsDerivedFrom(&CGdiObject::classCGdiObject));
    EXPECT_FALSE(CGdiObject::classCGdiObject.IsDerivedFrom(&CPalette::classCPalette));
}

} // namespace
