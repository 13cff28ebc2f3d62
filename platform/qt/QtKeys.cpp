/*
 * Maps Qt key codes, modifier flags and mouse buttons to the integer codes that the forms'
 * handlers read. A key passes through up to four stages: the keypad table if the keypad flag is
 * set, the digit, letter and function-key ranges, the named keys, and last the shifted symbols,
 * whose default is OtherKey. The first stage that knows the key decides, so the order of the
 * stages matters. The functions keep no state and can be called in any order.
 */
#include "platform/qt/QtKeys.h"

#include "platform/forms/Control.h"

namespace qv::qtui {

namespace {

// Shifted symbols of a US keyboard, mapped back to the key that types them.
int symbolKey(int qtKey) {
    // The result names the physical key, not the character: ")" gives 48, the code of "0", and ":"
    // gives 186 just as ";" does. A handler that must tell the two apart needs the Shift bit from
    // shiftState.
    switch (qtKey) {
        case Qt::Key_ParenRight:
            return 48;
        case Qt::Key_Exclam:
            return 49;
        case Qt::Key_At:
            return 50;
        case Qt::Key_NumberSign:
            return 51;
        case Qt::Key_Dollar:
            return 52;
        case Qt::Key_Percent:
            return 53;
        case Qt::Key_AsciiCircum:
            return 54;
        case Qt::Key_Ampersand:
            return 55;
        case Qt::Key_Asterisk:
            return 56;
        case Qt::Key_ParenLeft:
            return 57;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            return 186;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return 187;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            return 188;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return 189;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return 190;
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return 191;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return 192;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return 219;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            return 220;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return 221;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            return 222;
        default:
            return forms::KeyCode::OtherKey;  // letters outside ASCII, dead keys, other layouts
    }
}

// Returns -1 for a key it does not know, which cannot clash with a real code because those are
// positive. Keypad 5 gives Numpad0 + 5, that is 101.
int keypadKey(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return forms::KeyCode::Numpad0 + (qtKey - Qt::Key_0);
    }
    switch (qtKey) {
        case Qt::Key_Asterisk:
            return 106;
        case Qt::Key_Plus:
            return 107;
        case Qt::Key_Minus:
            return 109;
        case Qt::Key_Period:
        // Some keyboard layouts type a comma with the keypad's decimal key, so both characters
        // give the same code.
        case Qt::Key_Comma:
            return 110;
        case Qt::Key_Slash:
            return 111;
        default:
            return -1;  // keypad navigation keys (NumLock off) map as the main keys do
    }
}

}  // namespace

int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    // This must come before the digit range below: Qt uses Key_7 for both 7 keys, and without the
    // keypad test the keypad one would give 55 instead of 103.
    if (modifiers & Qt::KeypadModifier) {
        int code = keypadKey(qtKey);
        if (code >= 0) {
            return code;
        }
    }
    // Qt reports a letter as its capital with or without Shift, so "a" and "A" both give 65.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
        return qtKey;  // Qt and the virtual-key codes agree on digits and letters
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        // Qt numbers the function keys consecutively, so the offset from F1 is enough: F5 gives
        // 116 and F24 gives 135.
        return 112 + (qtKey - Qt::Key_F1);
    }
    switch (qtKey) {
        case Qt::Key_Backspace:
            return forms::KeyCode::Backspace;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Key_Backtab. Both give Tab, and the direction has to be read
        // from the Shift bit.
        case Qt::Key_Backtab:
            return forms::KeyCode::Tab;
        case Qt::Key_Return:
        // Key_Enter is the keypad's key; keypadKey answers -1 for it, so it arrives here and acts
        // like the main one.
        case Qt::Key_Enter:
            return forms::KeyCode::Enter;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return 18;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_CapsLock:
            return 20;
        case Qt::Key_Escape:
            return forms::KeyCode::Escape;
        case Qt::Key_Space:
            return forms::KeyCode::Space;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return forms::KeyCode::Left;
        case Qt::Key_Up:
            return forms::KeyCode::Up;
        case Qt::Key_Right:
            return forms::KeyCode::Right;
        case Qt::Key_Down:
            return forms::KeyCode::Down;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return forms::KeyCode::Delete;
        case Qt::Key_Print:
            return 44;
        case Qt::Key_Meta:
            return 91;
        case Qt::Key_Menu:
            return 93;
        case Qt::Key_NumLock:
            return 144;
        case Qt::Key_ScrollLock:
            return 145;
        default:
            return symbolKey(qtKey);
    }
}

int shiftState(Qt::KeyboardModifiers modifiers) {
    // The bits add up, so Ctrl+Shift gives 3. Other modifiers, such as Meta and the keypad flag,
    // are left out.
    int state = 0;
    if (modifiers & Qt::ShiftModifier) {
        state |= forms::ShiftState::Shift;
    }
    if (modifiers & Qt::ControlModifier) {
        state |= forms::ShiftState::Ctrl;
    }
    if (modifiers & Qt::AltModifier) {
        state |= forms::ShiftState::Alt;
    }
    return state;
}

int mouseButton(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            // Extra buttons, such as back and forward, have no number here and give 0.
            return 0;
    }
}

}  // namespace qv::qtui
