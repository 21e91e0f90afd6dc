/*
 * Claims key combinations from the X server for the whole desktop and turns their presses into the
 * Activated signal. Registering translates a virtual key to a keysym, then to the keyboard's key
 * codes, and grabs each code on the root window once per state of the lock keys. The granted grabs
 * are kept per id; the native event filter searches them at a key press and queues the signal.
 * Without an X11 connection nothing is grabbed and registering reports NoDisplay.
 */
#include "platform/system/HotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace platform::system {

namespace {

struct KeyPair {
    std::uint32_t vk;
    std::uint32_t keysym;
};

// Keys other than letters and digits: function keys F1..F24 follow from their first.
constexpr std::uint32_t VkF1 = 112, VkF24 = 135, KeysymF1 = 0xFFBE;
constexpr KeyPair NamedKeys[] = {
    {13, 0xFF0D},  {19, 0xFF13},  {32, 0x0020},  {33, 0xFF55},  {34, 0xFF56},  {35, 0xFF57},
    {36, 0xFF50},  {37, 0xFF51},  {38, 0xFF52},  {39, 0xFF53},  {40, 0xFF54},  {41, 0xFF60},
    {44, 0xFF61},  {45, 0xFF63},  {46, 0xFFFF},  {96, 0xFFB0},  {97, 0xFFB1},  {98, 0xFFB2},
    {99, 0xFFB3},  {100, 0xFFB4}, {101, 0xFFB5}, {102, 0xFFB6}, {103, 0xFFB7}, {104, 0xFFB8},
    {105, 0xFFB9}, {106, 0xFFAA}, {107, 0xFFAB}, {108, 0xFFAC}, {109, 0xFFAD}, {110, 0xFFAE},
    {111, 0xFFAF},
};
constexpr std::uint32_t KeysymNumLock = 0xFF7F;

bool isDigit(std::uint32_t code) {
    return code >= '0' && code <= '9';
}
bool isUpper(std::uint32_t code) {
    return code >= 'A' && code <= 'Z';
}
bool isLower(std::uint32_t code) {
    return code >= 'a' && code <= 'z';
}

struct Grab {
    xcb_keycode_t code;
    std::uint16_t modifiers;
};

std::uint16_t xModifiers(std::uint32_t modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & ModAlt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & ModControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & ModShift)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

constexpr std::uint16_t RelevantModifiers =
    XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

} // namespace

// Letters are accepted as upper-case codes only: 65 gives the keysym 97, while 97 as a virtual key
// goes to the table and gives 0xFFB1. Function keys go by their distance from the first, so 116
// gives 0xFFBE + 4 = 0xFFC2. 0 means no keysym is known.
std::uint32_t KeysymForVirtualKey(std::uint32_t vk) {
    if (isDigit(vk))
        return vk;
    if (isUpper(vk))
        return vk - 'A' + 'a';
    if (vk >= VkF1 && vk <= VkF24)
        return KeysymF1 + (vk - VkF1);
    for (const KeyPair& pair : NamedKeys)
        if (pair.vk == vk)
            return pair.keysym;
    return 0;
}

// Both cases of a letter give the upper-case code: keysyms 65 and 97 both return 65.
std::uint32_t VirtualKeyForKeysym(std::uint32_t keysym) {
    if (isDigit(keysym) || isUpper(keysym))
        return keysym;
    if (isLower(keysym))
        return keysym - 'a' + 'A';
    if (keysym >= KeysymF1 && keysym <= KeysymF1 + (VkF24 - VkF1))
        return VkF1 + (keysym - KeysymF1);
    for (const KeyPair& pair : NamedKeys)
        if (pair.keysym == keysym)
            return pair.vk;
    return 0;
}

struct HotKeys::Backend : QAbstractNativeEventFilter {
    HotKeys* Owner;
    xcb_connection_t* Connection = nullptr;
    xcb_window_t Root = 0;
    xcb_key_symbols_t* Symbols = nullptr;
    std::map<int, std::vector<Grab>> Keys;

    // Without X11 both Connection and Symbols stay null, so Connection must be checked before any
    // xcb call. The connection is Qt's and is not closed here.
    explicit Backend(HotKeys* owner) : Owner(owner) {
        auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return;
        Connection = x11->connection();
        Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
        Symbols = xcb_key_symbols_alloc(Connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    // The application object must still exist here, as the filter is taken off it.
    ~Backend() override {
        if (!Connection)
            return;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        for (const auto& [id, grabs] : Keys)
            Ungrab(grabs);
        WaitForServer();
        xcb_key_symbols_free(Symbols);
    }

    // A keysym may sit on several keys, hence a list. The array from xcb ends with XCB_NO_SYMBOL,
    // may be null and is the caller's to free.
    std::vector<xcb_keycode_t> KeyCodes(std::uint32_t keysym) const {
        std::vector<xcb_keycode_t> codes;
        xcb_keycode_t* found = xcb_key_symbols_get_keycode(Symbols, keysym);
        for (xcb_keycode_t* code = found; code && *code != XCB_NO_SYMBOL; ++code)
            codes.push_back(*code);
        std::free(found);
        return codes;
    }

    // The modifier bit that Num Lock sets on this keyboard; 0 when it has none.
    std::uint16_t NumLockMask() const {
        const std::vector<xcb_keycode_t> numLock = KeyCodes(KeysymNumLock);
        xcb_get_modifier_mapping_reply_t* map = xcb_get_modifier_mapping_reply(
            Connection, xcb_get_modifier_mapping(Connection), nullptr);
        if (!map)
            return 0;
        std::uint16_t mask = 0;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
        // The map has eight rows, one per modifier bit, of keycodes_per_modifier slots, with 0 in
        // unused ones. With 4 slots a row, index 17 lies in row 4 and gives 1 << 4 = 16.
        for (int i = 0; i < 8 * map->keycodes_per_modifier && !mask; ++i)
            for (xcb_keycode_t code : numLock)
                if (code != 0 && codes[i] == code)
                    mask = std::uint16_t(1u << (i / map->keycodes_per_modifier));
        std::free(map);
        return mask;
    }

    // The server matches a grab's modifiers exactly, so a single grab would miss the key while
    // Caps Lock or Num Lock is on. One code with Control (4), Caps Lock (2) and Num Lock at 16
    // gives four grabs: 4, 6, 20 and 22.
    std::vector<Grab> Variants(const std::vector<xcb_keycode_t>& codes,
                               std::uint16_t modifiers) const {
        const std::uint16_t numLock = NumLockMask();
        std::vector<std::uint16_t> locks{0, XCB_MOD_MASK_LOCK};
        if (numLock)
            locks.insert(locks.end(), {numLock, std::uint16_t(numLock | XCB_MOD_MASK_LOCK)});
        std::vector<Grab> grabs;
        for (xcb_keycode_t code : codes)
            for (std::uint16_t lock : locks)
                grabs.push_back({code, std::uint16_t(modifiers | lock)});
        return grabs;
    }

    // Grabs all variants; true when the server refused none. Refused ones hold nothing.
    bool TryGrab(const std::vector<Grab>& grabs) {
        // All requests are sent before the first answer is awaited, which saves a round trip per
        // grab. Checking goes on after a refusal so that every error is collected and freed.
        std::vector<xcb_void_cookie_t> cookies;
        for (const Grab& grab : grabs)
            cookies.push_back(xcb_grab_key_checked(Connection, 1, Root, grab.modifiers, grab.code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool granted = true; // the usual refusal is BadAccess: another client holds the key
        for (xcb_void_cookie_t cookie : cookies)
            if (xcb_generic_error_t* error = xcb_request_check(Connection, cookie)) {
                granted = false;
                std::free(error);
            }
        return granted;
    }

    void Ungrab(const std::vector<Grab>& grabs) {
        for (const Grab& grab : grabs)
            xcb_ungrab_key(Connection, grab.code, Root, grab.modifiers);
    }

    // A round trip: once this returns the server has handled every release sent before it, so
    // another program that grabs a released key right after is granted it.
    void WaitForServer() const {
        std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
            return false;
        const auto* press = static_cast<const xcb_key_press_event_t*>(message);
        if (press->event != Root)
            return false;
        // Lock keys are dropped from both sides, so it does not matter which variant caught the
        // press. Returning true keeps the event from Qt's own handling.
        const std::uint16_t modifiers = press->state & RelevantModifiers;
        for (const auto& [id, grabs] : Keys)
            for (const Grab& grab : grabs)
                if (grab.code == press->detail && (grab.modifiers & RelevantModifiers) == modifiers)
                    return Deliver(id, press->time);
        return false;
    }

    // Later, from the event loop: the handler may open a dialog, which must not run inside the
    // platform's event dispatch.
    bool Deliver(int id, std::uint32_t time) {
        // Owner as the context drops the call if it is destroyed first. The id and time are
        // copied, since the event is gone by then.
        QMetaObject::invokeMethod(
            Owner, [owner = Owner, id, time] { Q_EMIT owner->Activated(id, time); },
            Qt::QueuedConnection);
        return true;
    }
};

HotKeys::HotKeys(QObject* parent) : QObject(parent), FBackend(std::make_unique<Backend>(this)) {}

HotKeys::~HotKeys() = default;

// An earlier key of the same id is released first, so after any result but Registered the id holds
// nothing.
HotKeyResult HotKeys::Register(int id, std::uint32_t modifiers, std::uint32_t vk) {
    Unregister(id);
    Backend& b = *FBackend;
    if (!b.Connection)
        return HotKeyResult::NoDisplay;
    const std::uint32_t keysym = KeysymForVirtualKey(vk);
    const std::vector<xcb_keycode_t> codes =
        keysym ? b.KeyCodes(keysym) : std::vector<xcb_keycode_t>{};
    if (codes.empty())
        return HotKeyResult::NoKey;
    const std::vector<Grab> grabs = b.Variants(codes, xModifiers(modifiers));
    if (!b.TryGrab(grabs)) {
        // Some variants may have been granted although another was refused; releasing them all
        // leaves no half-held key, and releasing one not held does nothing.
        b.Ungrab(grabs);
        b.WaitForServer();
        return HotKeyResult::Taken;
    }
    b.Keys[id] = grabs;
    return HotKeyResult::Registered;
}

void HotKeys::Unregister(int id) {
    Backend& b = *FBackend;
    const auto found = b.Keys.find(id);
    if (found == b.Keys.end())
        return;
    b.Ungrab(found->second);
    b.WaitForServer();
    b.Keys.erase(found);
}

void HotKeys::UnregisterAll() {
    // Unregister erases the entry, which would invalidate a loop's iterator, so the first is taken
    // until none is left.
    while (!FBackend->Keys.empty())
        Unregister(FBackend->Keys.begin()->first);
}

} // namespace platform::system
