#pragma once

// Qt key events in the original's terms: virtual-key codes, shift-state bits and mouse
// button numbers, as the key filters and mouse handlers of the forms expect them.

#include <Qt>

namespace qv::qtui {

// The virtual-key code of a Qt key; keypad digits (Qt::KeypadModifier) give 96..105, the
// main keyboard's digits 48..57. Shifted symbols give the code of their key on a US layout
// ("!" is the key of "1"). Keys without a code of their own (letters outside ASCII, dead
// keys, keys of other layouts) give KeyCode::OtherKey: never 0, which would discard them.
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

// ShiftState bits (Shift 1, Ctrl 2, Alt 4).
int shiftState(Qt::KeyboardModifiers modifiers);

// Mouse button numbers of the mouse handlers (left 1, right 2, middle 4).
int mouseButton(Qt::MouseButton button);

}  // namespace qv::qtui
