// Joysticks and game controllers through SDL's virtual joysticks: hot plug, raw axes, hats and
// buttons, menu bits, press edges, and the default bindings resolved per controller at run time.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "input_test_support.h"

namespace {

using inputtest::InputTest;
using inputtest::pump;

// Fixture that attaches SDL virtual joysticks and counts them, so each test can start with no
// devices attached, as the hot-plug test's first check expects.
class InputJoystick : public InputTest {
protected:
    void TearDown() override {
        // Always detaches index 0, because each detach shifts the remaining virtual devices down
        // one index, so repeating it attached times removes them all; tests that detach a device
        // themselves lower attached to keep this count right.
        for (int i = 0; i < attached; i++) SDL_JoystickDetachVirtual(0);
        attached = 0;
        InputTest::TearDown();
    }

    // A plain joystick (no controller mapping) or a game controller; returns its device index.
    int attach(bool controller, int axes = 4, int buttons = 12, int hats = 1) {
        // Zero-initialised so every descriptor field not set below stays zero or null.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        // The type decides whether SDL offers the device as a game controller; the controller
        // tests rely on this to get SDL's mapping instead of the fixed defaults.
        desc.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.name = controller ? "vek test pad" : "vek test stick";
        // The count goes up even if the attach fails, so TearDown calls detach once per attach
        // call.
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        attached++;
        return index;
    }

    // Opens our own handle to drive the virtual device's values.
    SDL_Joystick *driver(int index) {
        // Setting virtual buttons through this handle changes the device's state; the resulting
        // events reach the input code at the next pump. The caller closes it.
        SDL_Joystick *joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        return joystick;
    }

    // Devices still attached, which TearDown detaches.
    int attached = 0;
};

TEST_F(InputJoystick, HotPlugAddsAndRemovesDevices) {
    EXPECT_EQ(input_joy_device_count(), 0);
    attach(false);
    pump();
    EXPECT_EQ(input_joy_device_count(), 1);
    attach(true);
    pump();
    EXPECT_EQ(input_joy_device_count(), 2);
    // Removes the first device; attached is lowered so TearDown does not detach one too many.
    SDL_JoystickDetachVirtual(0);
    attached--;
    pump();
    EXPECT_EQ(input_joy_device_count(), 1);
    input_on_joystick_removed(12345);  // unknown instance: ignored
    EXPECT_EQ(input_joy_device_count(), 1);
}

TEST_F(InputJoystick, ButtonGivesPressEdgeAndMenuBits) {
    // A plain joystick, so button 0 falls under the fixed default bindings: jump and accept.
    SDL_Joystick *stick = driver(attach(false));
    pump();
    ASSERT_EQ(input_joy_device_count(), 1);

    SDL_JoystickSetVirtualButton(stick, 0, SDL_PRESSED);
    pump();
    // The raw code and the menu bit are set as the event arrives, before any update.
    EXPECT_EQ(input_state.last_joy, 0x100);
    EXPECT_EQ(input_state.menu_bits & MENU_ACCEPT, MENU_ACCEPT);
    input_update();
    EXPECT_EQ(input_state.pressed[ACTION_JUMP], 1);
    EXPECT_EQ(input_state.held[ACTION_JUMP], 1);
    // The update clears last_joy, so it only ever holds presses since the previous update.
    EXPECT_EQ(input_state.last_joy, 0);
    frame();
    // One tick later the press edge is gone while the button stays held, and the menu bit has
    // lived its one update.
    EXPECT_EQ(input_state.pressed[ACTION_JUMP], 0);
    EXPECT_EQ(input_state.held[ACTION_JUMP], 1);
    EXPECT_EQ(input_state.menu_bits, 0);

    // A button held while a new screen starts stays held there, but presses and draws nothing
    // until it is released and pressed again.
    input_reset();
    // Over three ticks after the reset, the still-held button keeps the action held but gives no
    // press edge and no editor draw or click.
    for (int tick = 0; tick < 3; tick++) {
        frame();
        EXPECT_EQ(input_state.held[ACTION_JUMP], 1);
        EXPECT_EQ(input_state.pressed[ACTION_JUMP], 0);
        EXPECT_EQ(input_state.edit_dir_bits & (EDIT_DRAW | EDIT_CLICK), 0);
    }
    // Releasing and pressing again gives a fresh edge, which brings back both the action press and
    // the editor's draw and click bits.
    SDL_JoystickSetVirtualButton(stick, 0, SDL_RELEASED);
    frame();
    EXPECT_EQ(input_state.held[ACTION_JUMP], 0);
    SDL_JoystickSetVirtualButton(stick, 0, SDL_PRESSED);
    frame();
    EXPECT_EQ(input_state.pressed[ACTION_JUMP], 1);
    EXPECT_EQ(input_state.edit_dir_bits & (EDIT_DRAW | EDIT_CLICK), EDIT_DRAW | EDIT_CLICK);
    SDL_JoystickSetVirtualButton(stick, 0, SDL_RELEASED);
    frame();

    // Button 1 gives the cancel bit.
    SDL_JoystickSetVirtualButton(stick, 1, SDL_PRESSED);
    pump();
    EXPECT_EQ(input_state.menu_bits & MENU_CANCEL, MENU_CANCEL);
    SDL_JoystickSetVirtualButton(stick, 1, SDL_RELEASED);
    SDL_JoystickClose(stick);
}

// A pad's button that is the one switch accepts as it goes down, before any update has seen the
// switch: the word to go on comes once, from its tap; another button accepts at once.
TEST_F(InputJoystick, AButtonThatIsTheSwitchGoesOnOnlyByItsTap) {
    SDL_Joystick *stick = driver(attach(false));
    pump();
    // One switch is enabled and jump bound explicitly to button 0, which makes that button the
    // switch.
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    settings.joy_bindings[ACTION_JUMP][0] = 0x100;
    input_reset();
    SDL_JoystickSetVirtualButton(stick, 0, SDL_PRESSED);
    pump();
    ASSERT_EQ(input_state.menu_bits & MENU_ACCEPT, MENU_ACCEPT);
    // The accept bit is set at pump time, yet input_accept_pressed is false for the switch's own
    // press.
    EXPECT_FALSE(input_accept_pressed()) << "the switch's press";
    input_update();
    SDL_JoystickSetVirtualButton(stick, 0, SDL_RELEASED);
    pump();
    EXPECT_FALSE(input_accept_pressed());
    input_update();
    // Only after the release has gone through an update does the tap count as accept, and only for
    // that one update.
    EXPECT_TRUE(input_accept_pressed()) << "its tap";
    input_update();

    // Button 2 is not the switch, so it accepts at pump time without waiting for an update.
    SDL_JoystickSetVirtualButton(stick, 2, SDL_PRESSED);
    pump();
    EXPECT_TRUE(input_accept_pressed()) << "a button that is not the switch";
    SDL_JoystickSetVirtualButton(stick, 2, SDL_RELEASED);
    SDL_JoystickClose(stick);
}

TEST_F(InputJoystick, ButtonTappedInsideOnePumpIsOnePress) {
    attach(false);
    pump();
    const int id = SDL_JoystickGetDeviceInstanceID(0);
    // Down and up both arrive before any update, keyed by instance id rather than device index;
    // the update still sees one press, and the next one sees the button released.
    input_on_joy_button(0, 1, id);
    input_on_joy_button(0, 0, id);
    input_update();
    EXPECT_EQ(input_state.pressed[ACTION_JUMP], 1);
    input_update();
    EXPECT_EQ(input_state.held[ACTION_JUMP], 0);
}

TEST_F(InputJoystick, AxisDeadzoneAndDirections) {
    attach(false);
    pump();
    const int id = SDL_JoystickGetDeviceInstanceID(0);
    struct Case {
        int axis;
        int value;
        int state_neg;  // JOY_AXIS_NEG active
        int state_pos;
        uint16_t last_joy;
        uint8_t menu;
    };
    // The cases bracket the deadzone: magnitude 10000 gives nothing while 10001 counts. Axis 1
    // checks both ends of the 16-bit range, and last_joy's low byte is the axis number, with 0x300
    // for negative and 0x200 for positive.
    const Case cases[] = {
        {0, -10000, 0, 0, 0, 0},
        {0, 10000, 0, 0, 0, 0},
        {0, -10001, 1, 0, 0x300, MENU_LEFT},
        {0, 10001, 0, 1, 0x200, MENU_RIGHT},
        {1, -32768, 1, 0, 0x301, MENU_UP},
        {1, 32767, 0, 1, 0x201, MENU_DOWN},
        {3, -20000, 1, 0, 0x303, MENU_UP},
        {4, 20000, 0, 1, 0x204, 0},  // beyond the four menu axes
    };
    for (const Case &c : cases) {
        // Each case starts from a reset so no earlier axis state carries over.
        input_reset();
        input_on_joy_axis(c.axis, c.value, id);
        EXPECT_EQ(input_joy_code_held(joybind_make(JOY_AXIS_NEG, c.axis)), c.state_neg) << c.axis << " " << c.value;
        EXPECT_EQ(input_joy_code_held(joybind_make(JOY_AXIS_POS, c.axis)), c.state_pos) << c.axis << " " << c.value;
        EXPECT_EQ(input_state.last_joy, c.last_joy) << c.axis << " " << c.value;
        EXPECT_EQ(input_state.menu_bits, c.menu) << c.axis << " " << c.value;
    }

    // Holding a direction does not repeat the menu bit; axes off disables axis bindings.
    input_reset();
    input_on_joy_axis(0, -20000, id);
    input_update();
    // Pushing further the same way after an update is no new crossing, so no menu bit or last_joy
    // appears.
    input_on_joy_axis(0, -25000, id);
    EXPECT_EQ(input_state.menu_bits, 0);
    EXPECT_EQ(input_state.last_joy, 0);
    // With this flag set, axis 0, still pushed negative, no longer reads held, and a new push on
    // axis 1 gives no last_joy.
    settings.flags |= FLAG_NO_JOYSTICK_AXIS;
    EXPECT_EQ(input_joy_code_held(0x300), 0);
    input_on_joy_axis(1, -20000, id);
    EXPECT_EQ(input_state.last_joy, 0);
}

TEST_F(InputJoystick, LaterDeviceOverwritesTheSharedEntry) {
    attach(false);
    attach(false);
    pump();
    ASSERT_EQ(input_joy_device_count(), 2);
    const int first = SDL_JoystickGetDeviceInstanceID(0);
    const int second = SDL_JoystickGetDeviceInstanceID(1);
    // Both devices write the same entry per code: the second device's centred axis 0 clears the
    // first device's negative push.
    input_on_joy_axis(0, -20000, first);
    input_on_joy_axis(0, 0, second);
    EXPECT_EQ(input_joy_code_held(0x300), 0);
    input_on_joy_axis(0, 20000, 999);  // no such device
    EXPECT_EQ(input_joy_code_held(0x200), 0);
}

TEST_F(InputJoystick, HatsGiveCodesAndMenuBits) {
    attach(false);
    pump();
    const int id = SDL_JoystickGetDeviceInstanceID(0);
    // Hat 0 up gives code 0x400 and MENU_UP at once, and the action and editor bit after the
    // update.
    input_on_joy_hat(0, SDL_HAT_UP, id);
    EXPECT_EQ(input_state.last_joy, 0x400);
    EXPECT_EQ(input_state.menu_bits, MENU_UP);
    input_update();
    EXPECT_EQ(input_state.held[ACTION_UP], 1);
    EXPECT_EQ(input_state.edit_dir_bits & EDIT_UP, EDIT_UP);
    input_on_joy_hat(0, SDL_HAT_UP | SDL_HAT_RIGHT, id);  // only the new bit counts
    // Right is the only newly set bit, so last_joy becomes hat 0's right code, 0x700, and
    // MENU_RIGHT replaces MENU_UP.
    EXPECT_EQ(input_state.last_joy, 0x700);
    EXPECT_EQ(input_state.menu_bits, MENU_RIGHT);
    input_update();
    EXPECT_EQ(input_state.held[ACTION_RIGHT], 1);
    // Centred clears both directions at the next update.
    input_on_joy_hat(0, SDL_HAT_CENTERED, id);
    input_update();
    EXPECT_EQ(input_state.held[ACTION_UP], 0);
    EXPECT_EQ(input_state.held[ACTION_RIGHT], 0);
}

TEST_F(InputJoystick, FixedDefaultsWithoutAController) {
    attach(false);
    pump();
    // With only a plain joystick attached, the defaults come from the fixed table.
    input_resolve_joy_defaults();
    // Each row holds an action's two slots in action order; the first, 0x300 and 0x600, is the
    // left action's axis 0 negative and its hat code, as the late-plug test also shows.
    const JoyBinding expected[ACTION_COUNT][2] = {
        {0x300, 0x600}, {0x200, 0x700}, {0x201, 0x500}, {0x301, 0x400}, {0x100, 0x101}, {0x108, 0x109},
    };
    for (int a = 0; a < ACTION_COUNT; a++) {
        for (int s = 0; s < 2; s++) {
            EXPECT_EQ(input_joy_binding(a, s), expected[a][s]) << a << "/" << s;
            EXPECT_EQ(settings.joy_bindings[a][s], JOY_DEFAULT) << "the settings record stays default";
        }
    }
}

TEST_F(InputJoystick, ControllerMappingSuppliesTheDefaultsAndControllerEventsDriveMenus) {
    // A controller with six axes, fifteen buttons and no hat; its defaults come out as 0x100 plus
    // SDL controller button numbers, or the fixed axis codes.
    attach(true, 6, 15, 0);
    pump();
    input_resolve_joy_defaults();
    // SDL's mapping of a virtual controller: buttons and axes in SDL's own order.
    EXPECT_EQ(input_joy_binding(ACTION_LEFT, 0), 0x300);
    EXPECT_EQ(input_joy_binding(ACTION_LEFT, 1), 0x100 | SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    EXPECT_EQ(input_joy_binding(ACTION_UP, 0), 0x301);
    EXPECT_EQ(input_joy_binding(ACTION_JUMP, 0), 0x100 | SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(input_joy_binding(ACTION_PAUSE, 0), 0x100 | SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(input_joy_binding(ACTION_PAUSE, 1), 0x100 | SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(settings.joy_bindings[ACTION_PAUSE][0], JOY_DEFAULT);

    // A binding the player chose wins over the default.
    settings.joy_bindings[ACTION_JUMP][0] = 0x105;
    EXPECT_EQ(input_joy_binding(ACTION_JUMP, 0), 0x105);

    // Raw axes of a mapped device give no menu bits; the controller's do, once per direction.
    const int id = SDL_JoystickGetDeviceInstanceID(0);
    input_on_joy_axis(1, -20000, id);
    EXPECT_EQ(input_state.menu_bits, 0);
    input_on_pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -20000, id);
    EXPECT_EQ(input_state.menu_bits, MENU_UP);
    input_update();
    // Pushing further the same way after an update is no new direction, so it gives no bit.
    input_on_pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -30000, id);
    EXPECT_EQ(input_state.menu_bits, 0);
    // A trigger gives no menu direction even well past the threshold.
    input_on_pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000, id);
    EXPECT_EQ(input_state.menu_bits, 0);

    struct Case {
        int button;
        uint8_t menu;
    };
    // A and Y both accept, B and X both cancel, and Start gives no menu bit.
    const Case buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, MENU_ACCEPT},      {SDL_CONTROLLER_BUTTON_Y, MENU_ACCEPT},
        {SDL_CONTROLLER_BUTTON_B, MENU_CANCEL},      {SDL_CONTROLLER_BUTTON_X, MENU_CANCEL},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, MENU_UP},    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, MENU_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, MENU_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, MENU_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, 0},
    };
    for (const Case &c : buttons) {
        // The update before each press clears the previous case's bit, and the one after it clears
        // this press's bit, so the check after the release sees only what the release gave.
        input_update();
        input_on_pad_button(c.button, 1);
        EXPECT_EQ(input_state.menu_bits, c.menu) << c.button;
        input_update();
        input_on_pad_button(c.button, 0);
        EXPECT_EQ(input_state.menu_bits, 0) << c.button;
    }
}

TEST_F(InputJoystick, ControllerPluggedInLaterBringsItsOwnMapping) {
    // Resolved with no device attached at all.
    input_resolve_joy_defaults();
    EXPECT_EQ(input_joy_binding(ACTION_LEFT, 1), 0x600) << "no controller: the fixed hat code";
    attach(true, 6, 15, 0);
    pump();
    // The plug-in alone changes the resolved binding at the pump, without another resolve call;
    // the unplug below restores the fixed hat code the same way.
    EXPECT_EQ(input_joy_binding(ACTION_LEFT, 1), 0x100 | SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    SDL_JoystickDetachVirtual(0);
    attached--;
    pump();
    EXPECT_EQ(input_joy_binding(ACTION_LEFT, 1), 0x600);
    // Hot plug never writes the settings record: every slot of every action stays JOY_DEFAULT.
    for (const auto &slots : settings.joy_bindings) {
        EXPECT_EQ(slots[0], JOY_DEFAULT);
        EXPECT_EQ(slots[1], JOY_DEFAULT);
    }
}

TEST_F(InputJoystick, CodesOfEveryKind) {
    // Two hats so that hat 1 exists.
    attach(false, 4, 12, 2);
    pump();
    const int id = SDL_JoystickGetDeviceInstanceID(0);
    input_on_joy_button(7, 1, id);
    input_on_joy_hat(1, SDL_HAT_LEFT | SDL_HAT_DOWN, id);
    input_on_joy_axis(2, 15000, id);
    struct Case {
        JoyBinding code;
        int held;
    };
    // Held are 0x107 for button 7, 0x501 and 0x601 for hat 1's down and left, and 0x202 for axis 2
    // positive at 15000, past the deadzone. Their neighbours (button 6, hat 1 up and right, axis 2
    // negative) and the codes that name nothing the device sent, JOY_DEFAULT among them, all read
    // not held.
    const Case cases[] = {
        {0x107, 1}, {0x106, 0}, {0x501, 1}, {0x601, 1}, {0x401, 0}, {0x701, 0}, {0x202, 1}, {0x302, 0},
        {0x000, 0}, {0x0007, 0}, {JOY_DEFAULT, 0}, {0x0801, 0}, {0x5501, 0},
    };
    // std::hex prints a failing code in the same hex form as the table.
    for (const Case &c : cases) EXPECT_EQ(input_joy_code_held(c.code), c.held) << std::hex << c.code;
}

}  // namespace
