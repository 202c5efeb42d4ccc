// The host script's window commands: they find windows as automation tools do (handle, class name,
// name or caption) and drive them with the simulated mouse and keyboard, as a person would.
#include "platform/pelorin/Script_windows.h"

#include "platform/win/Gdi.h"
#include "platform/win/Win_accessibility.h"
#include "platform/win/Win_controls.h"
#include "platform/win/Win_dialogs.h"
#include "platform/win/Win_input.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

namespace pelorin {

namespace {

// The text is UTF-8 as the script wrote it. A miss throws here, so callers use the returned handle
// without testing it for null.
HWND requireWindow(const std::string& text) {
    HWND w = win::findWindow(win::fromUtf8(text));
    if (!w)
        throw ScriptError("no window '" + text + "'");
    return w;
}

// The same search, limited to what lies in the window. The error gives the window's caption, not
// the text that the script found it by, which may have been a handle or a class.
HWND requireControl(HWND window, const std::string& text) {
    HWND c = win::findWindow(win::fromUtf8(text), window);
    if (!c)
        throw ScriptError("no control '" + text + "' in window '" +
                          win::toUtf8(win::windowInfo(window).caption) + "'");
    return c;
}

// Whether input can reach the window while the modal one is open: the modal window and its controls, and
// what pops up above everything (its menus and drop-down lists).
bool aboveModal(HWND window, HWND modal) {
    // GetParent gives a child's parent but a popup's owner, so a menu or message box owned by the
    // modal window leads back to it as its buttons do. The topmost style counts on any window of
    // the chain, not just on the first.
    for (HWND w = window; w; w = GetParent(w))
        if (w == modal || (GetWindowLongPtrW(w, GWL_EXSTYLE) & LONG_PTR(WS_EX_TOPMOST)) != 0)
            return true;
    return false;
}

// Whether an input command needs its window shown.
enum class Shown { Required, NotRequired };

// Every input command passes here. Throws while a modal window is open over the window, naming the modal
// one, since that is what the user has to answer first; then, when asked, when the window is hidden; and
// when it or one of its parents is disabled.
void requireInput(HWND window, const std::string& what, Shown shown) {
    if (HWND modal = win::modalWindow(); modal && !aboveModal(window, modal))
        throw ScriptError(what + " is disabled: " + modalWindowOpen(modal));
    // IsWindowVisible already takes the parents into account, so one call will do. IsWindowEnabled
    // looks at a window's own state alone, hence the walk up the parents below: a button in a
    // disabled panel still counts as enabled by itself.
    if (shown == Shown::Required && !IsWindowVisible(window))
        throw ScriptError(what + " is not visible");
    for (HWND w = window; w; w = GetParent(w))
        if (!IsWindowEnabled(w))
            throw ScriptError(what + " is disabled");
}

// A control that a person could use: shown and enabled along with its parents.
void requireUsable(HWND control, const std::string& text) {
    requireInput(control, "control '" + text + "'", Shown::Required);
}

// Writes one line, indented two spaces per level, with the handle in decimal. At depth 1 a button
// may read: #1234 Button name="ok" caption="OK" 10,20 80x24 focused. The words hidden and disabled
// appear only when they apply.
void describe(std::ostream& out, HWND window, int depth) {
    win::WindowInfo info = win::windowInfo(window);
    out << std::string(size_t(depth) * 2, ' ') << "#" << reinterpret_cast<uintptr_t>(window) << " "
        << win::toUtf8(info.className) << " name=\"" << win::toUtf8(info.name) << "\" caption=\""
        << win::toUtf8(info.caption) << "\" " << info.x << "," << info.y << " " << info.width << "x"
        << info.height;
    if (!info.visible)
        out << " hidden";
    if (!info.enabled)
        out << " disabled";
    if (window == GetFocus())
        out << " focused";
    out << "\n";
}

// Counts the windows strictly between the two: a direct child gives 0, a control inside a panel of
// the window gives 1. The walk also ends at a window without a parent, so it stops even when the
// ancestor is not met.
int depthBelow(HWND ancestor, HWND window) {
    int depth = 0;
    for (HWND w = GetParent(window); w && w != ancestor; w = GetParent(w))
        ++depth;
    return depth;
}

const CommandRegistration
    windowsCommand("windows", "windows: the top-level windows (handle, class, name, caption, bounds)",
                   [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                       expectCount(args, 0, 0);
                       // Windows that have a parent are left out, so all lines stand at depth 0;
                       // what is inside a window is listed by the controls command.
                       for (const win::WindowInfo& w : win::windows())
                           if (!w.parent)
                               describe(out, w.handle, 0);
                   });

const CommandRegistration
    controlsCommand("controls",
                    "controls WINDOW: the window's controls, depth first (the one with the focus marked)",
                    [](ScriptRunner&, const Arguments& args, std::ostream& out) {
                        expectCount(args, 1, 1);
                        HWND window = requireWindow(args[0]);
                        // The indentation shows the nesting only because the list is depth first:
                        // a control's line then follows its parent's.
                        for (HWND c : win::descendants(window))
                            describe(out, c, depthBelow(window, c));
                    });

const CommandRegistration pressCommand("press",
                                       "press WINDOW CONTROL: clicks the middle of a control (a button)",
                                       [](ScriptRunner&, const Arguments& args, std::ostream&) {
                                           expectCount(args, 2, 2);
                                           HWND control = requireControl(requireWindow(args[0]), args[1]);
                                           // Checked before the click, so a script gets an error
                                           // that names the control instead of a click that does
                                           // nothing.
                                           requireUsable(control, args[1]);
                                           // The middle is counted from the control's own corner
                                           // and rounded down: a button of 75 by 23 is clicked at
                                           // 37,11.
                                           win::WindowInfo info = win::windowInfo(control);
                                           win::clickWindow(control, info.width / 2, info.height / 2);
                                       });

bool isCheckBox(HWND control) {
    // The button type is a number in the low bits of the style, not a set of flags, so it is
    // masked out and compared whole. BS_AUTO3STATE (6) contains the bit of BS_CHECKBOX (2), and a
    // bit test would mix them up. Radio buttons and push buttons give false.
    switch (GetWindowLongPtrW(control, GWL_STYLE) & LONG_PTR(BS_TYPEMASK)) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        return true;
    default:
        return false;
    }
}

// A script that must give the same outputs on every run sets an option to a state, whatever the stored
// settings left it at: a click only when it is not in that state already.
const CommandRegistration
    checkCommand("check", "check WINDOW CONTROL on|off: clicks a check box when it is not in that state",
                 [](ScriptRunner&, const Arguments& args, std::ostream&) {
                     expectCount(args, 3, 3);
                     // The state is checked before anything is looked up, so a misspelt one is a
                     // usage error even when the window does not exist.
                     if (args[2] != "on" && args[2] != "off")
                         throw UsageError();
                     HWND control = requireControl(requireWindow(args[0]), args[1]);
                     requireUsable(control, args[1]);
                     if (!isCheckBox(control))
                         throw ScriptError("control '" + args[1] + "' is not a check box");
                     // The third state, BST_INDETERMINATE, is never wanted, so a box found in it
                     // is clicked for on and off alike.
                     LRESULT wanted = args[2] == "on" ? BST_CHECKED : BST_UNCHECKED;
                     // Two clicks are enough: an automatic three-state box goes from unchecked to
                     // checked to indeterminate and round again. Turning a checked one off takes
                     // both clicks, by way of indeterminate. The loop asks IsWindow before each
                     // message because a click may have destroyed the control, and a dead handle
                     // would answer 0, which reads as unchecked.
                     win::WindowInfo info = win::windowInfo(control);
                     // A three-state box passes its third state on the way.
                     for (int click = 0; click < 2 && IsWindow(control) &&
                                         SendMessageW(control, BM_GETCHECK, 0, 0) != wanted;
                          ++click)
                         win::clickWindow(control, info.width / 2, info.height / 2);
                     // A control that went away with the click counts as done. The error is for a
                     // box that is still there in another state, such as a BS_CHECKBOX whose
                     // parent does not change it when clicked.
                     if (IsWindow(control) && SendMessageW(control, BM_GETCHECK, 0, 0) != wanted)
                         throw ScriptError("control '" + args[1] + "' did not turn " + args[2]);
                 });

const CommandRegistration
    typeCommand("type", "type WINDOW CONTROL TEXT: focuses a control and types the text",
                [](ScriptRunner&, const Arguments& args, std::ostream&) {
                    expectCount(args, 3, 3);
                    HWND control = requireControl(requireWindow(args[0]), args[1]);
                    requireUsable(control, args[1]);
                    // The typing below names no window: the text goes where the focus is. So the
                    // focus is set, pending messages are handled, since they may move it again,
                    // and then it is checked that the control still has it.
                    SetFocus(control);
                    win::processMessages();
                    if (GetFocus() != control)
                        throw ScriptError("control '" + args[1] + "' did not take the focus");
                    win::typeText(win::fromUtf8(args[2]));
                });

const CommandRegistration
    keyCommand("key", "key WINDOW KEYS...: presses keys (Enter, Tab, Esc, Ctrl+A, Down, F2, a) in the window",
               [](ScriptRunner&, const Arguments& args, std::ostream&) {
                   // At least one key must follow the window; there is no upper limit.
                   expectCount(args, 2, SIZE_MAX);
                   HWND window = requireWindow(args[0]);
                   // A hidden window may be sent keys, but one that is disabled or behind a modal
                   // window is refused all the same.
                   requireInput(window, "window '" + args[0] + "'", Shown::NotRequired);
                   // A focus already inside the window is left alone, so that a Tab in one command
                   // and an Enter in the next act on the control the Tab reached. With no focus at
                   // all, IsChild is false and the window itself gets it.
                   HWND focus = GetFocus();
                   if (focus != window && !IsChild(window, focus)) {
                       SetFocus(window);
                       win::processMessages();
                   }
                   // Keys are looked up as they are pressed, not beforehand: with an unknown
                   // second key, the first has already taken effect when the error is thrown.
                   for (size_t i = 1; i < args.size(); ++i)
                       if (!win::pressKeyNamed(args[i]))
                           throw ScriptError("unknown key '" + args[i] + "'");
               });

const CommandRegistration shellCommand(
    "shell", "shell [launch|nolaunch]: the files given to the shell to open; whether it starts programs",
    [](ScriptRunner&, const Arguments& args, std::ostream& out) {
        if (args.size() > 1 || (args.size() == 1 && args[0] != "launch" && args[0] != "nolaunch"))
            throw UsageError();
        // With an argument the command just sets the switch and prints nothing; without one it
        // lists the requests, a verb and a file per line.
        if (args.size() == 1) {
            win::setShellLaunching(args[0] == "launch");
            return;
        }
        for (const win::ShellRequest& r : win::shellRequests())
            out << win::toUtf8(r.verb) << " " << win::toUtf8(r.file) << "\n";
    });

const CommandRegistration
    doubleClickCommand("dblclick", "dblclick WINDOW X Y: double-clicks a point of a window's client area",
                       [](ScriptRunner&, const Arguments& args, std::ostream&) {
                           expectCount(args, 3, 3);
                           HWND window = requireWindow(args[0]);
                           POINT p{int(ScriptRunner::integer(args[1])), int(ScriptRunner::integer(args[2]))};
                           requireInput(window, "window '" + args[0] + "'", Shown::Required);
                           // The double click takes a screen point, so the client point is
                           // converted in place first. If that fails, p is no screen position and
                           // nothing is clicked.
                           if (ClientToScreen(window, &p))
                               win::doubleClick(p);
                       });

// The host's main view as a picture, at the view's size; with a standard view named, from that side.
bool snapshotView(const Arguments& args, std::string& error) {
    std::u16string side;
    // The arguments still begin with the word "view", so the path is args[1] and the side args[2].
    // Names are compared exactly: "Top" is refused.
    if (args.size() == 3) {
        static const char* const views[] = {"default", "front", "back", "left", "right", "top", "bottom"};
        if (std::find(std::begin(views), std::end(views), args[2]) == std::end(views))
            throw ScriptError("unknown view '" + args[2] +
                              "' (default, front, back, left, right, top, bottom)");
        side = win::fromUtf8(args[2]);
    }
    // No picture is an ordinary failure: the reason goes into error, and the caller puts the path
    // before it and throws.
    std::optional<MainView::Picture> picture = host().view().snapshot(side);
    if (!picture) {
        error = "the view has no size";
        return false;
    }
    int32_t width = picture->width, height = picture->height;
    const std::vector<uint8_t>& rgb = picture->rgb;
    // The bitmap's rows go top down, the buffer's bottom up.
    std::vector<uint32_t> bits(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The buffer holds three bytes a pixel without padding between rows. In a picture 4
            // wide and 3 high, the bitmap's pixel x=1, y=0 comes from row 2: (2 * 4 + 1) * 3 =
            // byte 27. The sizes are widened before multiplying, so that a large view does not
            // overflow 32 bits.
            const uint8_t* p = rgb.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3;
            // Packed as opaque alpha, red, green, blue from the top byte down: the bytes 255, 128,
            // 0 become 0xFFFF8000.
            bits[size_t(y) * size_t(width) + size_t(x)] =
                0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    // CreateBitmap copies the pixels, and the bitmap is this function's to delete, whether or not
    // the file gets written. Rows of 32-bit pixels need no padding.
    HBITMAP bitmap = CreateBitmap(width, height, 1, 32, bits.data());
    bool written = bitmap && win::writePng(bitmap, std::filesystem::path(args[1]), &error);
    if (bitmap)
        DeleteObject(bitmap);
    return written;
}

const CommandRegistration snapshotCommand(
    "snapshot",
    "snapshot WINDOW PATH.png: writes what the window shows; snapshot view PATH.png [VIEW]: the "
    "model view, from a standard view when named (default, front, back, left, right, top, bottom)",
    [](ScriptRunner&, const Arguments& args, std::ostream&) {
        std::string error;
        // The word "view" is taken before any search, so as a first argument it never means a
        // window.
        if (!args.empty() && args[0] == "view") {
            if (args.size() != 2 && args.size() != 3)
                throw UsageError("snapshot view PATH.png [VIEW]");
            if (!snapshotView(args, error))
                throw ScriptError("cannot write '" + args[1] + "': " + error);
            return;
        }
        expectCount(args, 2, 2);
        HWND window = requireWindow(args[0]);
        // There is no requireInput here: taking a picture is not input, so a window behind a modal
        // one can be captured too. The bitmap belongs to this command and is deleted before the
        // error is thrown, or it would leak.
        HBITMAP bitmap = win::snapshotWindow(window);
        bool written = bitmap && win::writePng(bitmap, std::filesystem::path(args[1]), &error);
        if (bitmap)
            DeleteObject(bitmap);
        if (!written)
            throw ScriptError("cannot write '" + args[1] + "': " + error);
    });

const CommandRegistration accessibleCommand(
    "accessible",
    "accessible WINDOW [CONTROL]: what a screen reader reads of a window or one of its controls: its name, "
    "role, state and value, then its child elements (a grid's cells) in order",
    [](ScriptRunner&, const Arguments& args, std::ostream& out) {
        expectCount(args, 1, 2);
        HWND window = requireWindow(args[0]);
        // Without a control named, the window itself is read.
        HWND control = args.size() == 2 ? requireControl(window, args[1]) : window;
        for (const std::u16string& line : win::readAccessible(control)) {
            // The search goes on two characters further, past the backslash and the n just put in.
            // In a text with a line break at 1, the break becomes those two characters and the
            // next search starts at 3.
            std::string text = win::toUtf8(line);
            // One line per element: a line break inside a name is shown as \n.
            for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
                text.replace(at, 1, "\\n");
            out << text << "\n";
        }
    });

} // namespace

// A window without a caption is called by its name instead. The class follows in brackets, which
// helps a script to find the window and answer it.
std::string modalWindowOpen(HWND modal) {
    win::WindowInfo info = win::windowInfo(modal);
    return "the modal window '" + win::toUtf8(info.caption.empty() ? info.name : info.caption) + "' (" +
           win::toUtf8(info.className) + ") is open; answer it first";
}

void requireNoModalWindow(const std::string& refused) {
    // Stricter than requireInput: no window is given to compare with, so any open modal window
    // refuses the command.
    if (HWND modal = win::modalWindow())
        throw ScriptError(refused + ": " + modalWindowOpen(modal));
}

void clickWindowCommand(const Arguments& args, std::ostream&) {
    // Reads three arguments without counting them: the caller must have made sure that they are
    // there.
    HWND window = requireWindow(args[0]);
    int64_t x = ScriptRunner::integer(args[1]), y = ScriptRunner::integer(args[2]);
    requireInput(window, "window '" + args[0] + "'", Shown::Required);
    // Takes the window and a client point, so no conversion to the screen is needed as for
    // dblclick.
    win::clickWindow(window, int(x), int(y));
}

} // namespace pelorin
