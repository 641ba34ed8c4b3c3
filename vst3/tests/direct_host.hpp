/*
 * Loads the built plug-in as a shared library, runs its entry function and creates an audio
 * component and its edit controller from the factory, ready for a test to call directly. Setup
 * runs strictly in order, as each step needs the one before: library, entry, factory, component,
 * controller, connection. Teardown goes the other way and checks how far setup came, so a setup
 * that failed halfway is still undone. The raw pointers hold references that teardown releases
 * before the library is unloaded.
 */
#pragma once

// The plug-in's module hosted through its VST3 interfaces, without JUCE's
// hosting classes in between: for tests that must see ids, flags, units or the
// streams a host hands over.
#include <juce_audio_processors/juce_audio_processors.h>

#include "vst3_interfaces.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace kel_vst3_test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The plug-in's component and edit controller, created from its factory and
// connected as a host connects them.
struct Direct : ::testing::Test {
    void SetUp() override {
        const std::string so = std::string(KEL_BUNDLE) + "/Contents/x86_64-linux/kelplugin.so";
        // RTLD_NOW makes an unresolved symbol fail here, with a message from dlerror, instead of
        // at some later call.
        library = ::dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << ::dlerror();
        auto entry = reinterpret_cast<bool (*)(void*)>(::dlsym(library, "ModuleEntry"));
        auto factory_of =
            reinterpret_cast<IPluginFactory* (*)()>(::dlsym(library, "GetPluginFactory"));
        ASSERT_TRUE(entry != nullptr && factory_of != nullptr);
        ASSERT_TRUE(entry(library));
        // Set once the entry function has succeeded, so that teardown calls ModuleExit only to
        // match it.
        entered = true;
        factory = factory_of();
        ASSERT_NE(factory, nullptr);
        // A factory may list other classes too, such as the controller's, so the component is
        // picked by its category.
        for (int32 i = 0; i < factory->countClasses(); ++i) {
            PClassInfo info{};
            if (factory->getClassInfo(i, &info) == kResultOk &&
                std::strcmp(info.category, kVstAudioEffectClass) == 0) {
                ASSERT_EQ(factory->createInstance(info.cid, IComponent::iid,
                                                  reinterpret_cast<void**>(&component)),
                          kResultOk);
            }
        }
        ASSERT_NE(component, nullptr);
        ASSERT_EQ(component->initialize(&host), kResultOk);
        // The component names its controller's class, which is then created as an object of its
        // own.
        TUID controller_id{};
        ASSERT_EQ(component->getControllerClassId(controller_id), kResultOk);
        ASSERT_EQ(factory->createInstance(controller_id, IEditController::iid,
                                          reinterpret_cast<void**>(&controller)),
                  kResultOk);
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        component_side = FUnknownPtr<IConnectionPoint>(component);
        controller_side = FUnknownPtr<IConnectionPoint>(controller);
        ASSERT_TRUE(component_side && controller_side);
        component_side->connect(controller_side);
        controller_side->connect(component_side);
    }

    // The test framework runs this even after a fatal failure in SetUp, so any of the pointers may
    // still be null.
    void TearDown() override {
        if (component_side && controller_side) {
            component_side->disconnect(controller_side);
            controller_side->disconnect(component_side);
        }
        // These smart pointers hold references of their own. Left to the fixture's destructor,
        // they would call into the library after dlclose.
        component_side = nullptr;
        controller_side = nullptr;
        if (controller != nullptr) {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr) {
            component->terminate();
            component->release();
        }
        // Comes after both objects are released and while the library is still loaded, as the
        // function lives in it.
        if (entered)
            reinterpret_cast<bool (*)()>(::dlsym(library, "ModuleExit"))();
        if (library != nullptr)
            ::dlclose(library);
    }

    // Both objects are given its address at initialize, so it has to outlive them; as a member it
    // lasts past TearDown.
    HostApplication host;
    void* library = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
    IComponent* component = nullptr;
    IEditController* controller = nullptr;
    FUnknownPtr<IConnectionPoint> component_side;
    FUnknownPtr<IConnectionPoint> controller_side;
};

} // namespace kel_vst3_test
