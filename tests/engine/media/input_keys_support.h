// Shared by the keyboard's tests: the scancodes they press and the fixture of the keyboard's press
// edges, chords and editor keys, one type for every file its tests are in.
#pragma once

#include "input_test_support.h"

namespace inputtest {

// Used whole by the tests: `using namespace inputtest::scancodes;`.
namespace scancodes {

inline constexpr int SC_A = 4;
inline constexpr int SC_P = 19;
inline constexpr int SC_Z = 29;
inline constexpr int SC_1 = 30;
inline constexpr int SC_ENTER = 40;
inline constexpr int SC_ESCAPE = 41;
inline constexpr int SC_TAB = 43;
inline constexpr int SC_SPACE = 44;
inline constexpr int SC_F1 = 58;
inline constexpr int SC_F4 = 61;
inline constexpr int SC_F8 = 65;
inline constexpr int SC_F12 = 69;
inline constexpr int SC_PAUSE = 72;
inline constexpr int SC_DELETE = 76;
inline constexpr int SC_RIGHT = 79;
inline constexpr int SC_UP = 82;
inline constexpr int SC_DOWN = 81;
inline constexpr int SC_LEFT = 80;
inline constexpr int SC_LCTRL = 224;
inline constexpr int SC_LSHIFT = 225;
inline constexpr int SC_LALT = 226;
inline constexpr int SC_RSHIFT = 229;

}  // namespace scancodes

class InputKeyboard : public InputTest {};

}  // namespace inputtest
