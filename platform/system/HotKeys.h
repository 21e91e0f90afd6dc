#pragma once
// System-wide hot keys: key grabs on the X root window through the application's own X
// connection, so presses arrive on the UI thread as the identifier the caller chose. Keys are
// named the way the settings store them: Windows modifier bits and virtual-key codes.

#include <QObject>
#include <cstdint>
#include <map>
#include <memory>

namespace platform::system {

enum HotKeyModifier : std::uint32_t { ModAlt = 1, ModControl = 2, ModShift = 4 };

// The X keysym of a virtual-key code (letters, digits, function, cursor, editing and keypad
// keys); 0 when the key has none here.
std::uint32_t KeysymForVirtualKey(std::uint32_t vk);
// The virtual-key code of a keysym; 0 when none. Lower- and upper-case letters map alike.
std::uint32_t VirtualKeyForKeysym(std::uint32_t keysym);

enum class HotKeyResult {
    Registered,
    Taken,     // another client grabs the key (or a variant of it with Lock or NumLock)
    NoKey,     // the code has no keysym, or the keyboard has no key for it
    NoDisplay, // the application does not run on X11
};

class HotKeys : public QObject {
    Q_OBJECT
public:
    explicit HotKeys(QObject* parent = nullptr);
    ~HotKeys() override; // releases every key it holds

    // Grabs the key with and without Caps Lock and Num Lock; on any failure nothing stays
    // grabbed. Registering an identifier again releases its earlier key first.
    HotKeyResult Register(int id, std::uint32_t modifiers, std::uint32_t vk);
    void Unregister(int id);
    void UnregisterAll();

Q_SIGNALS:
    // `time`: the press's display event time.
    void Activated(int id, std::uint32_t time);

private:
    struct Backend;
    std::unique_ptr<Backend> FBackend;
};

} // namespace platform::system
