// The program's wiring sets every hook through which a lower layer calls up, and the
// lower layers reach the functions it set.
#include <gtest/gtest.h>

#include <string>

#include "app/wiring.h"
#include "items/hooks.h"
#include "items/selectitemwindow.h"
#include "lang/hooks.h"
#include "model/hooks.h"
#include "services/hooks.h"

TEST(Wiring, EveryHookIsSet)
{
    wireProgram();
    std::vector<WiredHook> hooks = wiredHooks();
    ASSERT_FALSE(hooks.empty());
    for (const WiredHook& hook : hooks)
        EXPECT_TRUE(hook.set) << hook.name << " is not set";
}

TEST(Wiring, ClearedHooksAreFoundAndSetAgain)
{
    wireProgram();
    ServiceHooks savedServices = serviceHooks;
    ModelHooks savedModel = modelHooks;
    serviceHooks.selectItemWindow = nullptr;
    modelHooks.fileErrorShown = nullptr;

    std::string unset;
    for (const WiredHook& hook : wiredHooks())
        if (!hook.set)
            unset += std::string(hook.name) + ";";
    EXPECT_EQ(unset, "services: selectItemWindow;model: fileErrorShown;");

    wireProgram();
    EXPECT_EQ(serviceHooks.selectItemWindow, savedServices.selectItemWindow);
    EXPECT_EQ(modelHooks.fileErrorShown, savedModel.fileErrorShown);
}

TEST(Wiring, ServicesReachTheSelectItemWindow)
{
    wireProgram();
    EXPECT_EQ(serviceHooks.selectItemWindow(), nullptr);
    SelectItemWindow window;
    window.hwnd = reinterpret_cast<HWND>(0x1234);
    selectItemWindow = &window;
    EXPECT_EQ(serviceHooks.selectItemWindow(), window.hwnd);
    selectItemWindow = nullptr;
}
