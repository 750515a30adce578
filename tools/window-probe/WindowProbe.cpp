// Looks at another program's windows from outside, for the Wine scripts.
//
//   window-probe windows CLASS    top-level windows (and their children) of
//                                 the program that owns a window of CLASS
//   window-probe tooltips CLASS   the texts of that program's tooltip tools
//   window-probe menus            open popup menus (rectangles, items if readable)
//   window-probe strings FILE     the string table of FILE: `id "text"` lines
//   window-probe command HWND ID  posts WM_COMMAND with ID to HWND
//   window-probe close HWND       posts the system close command to HWND
//
// Texts are printed in UTF-8 with \r, \n, \" and \\ escaped.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text, int length = -1) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
    if (length < 0) out.resize(out.size() - 1);
    return out;
}

// Only CR, LF, double quote and backslash are escaped. Every other byte, including UTF-8 sequences
// and other control characters, is copied as is, so a title a"b prints as "a\"b".
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out + "\"";
}

// The zeroed buffer makes a failed lookup give an empty class name, and names longer than 255
// characters are cut.
std::string ClassOf(HWND hwnd) {
    wchar_t name[256] = {};
    GetClassNameW(hwnd, name, 256);
    return Utf8(name);
}

// As with ClassOf, a failed call gives an empty title, and longer text is cut to 1023 characters.
std::string TitleOf(HWND hwnd) {
    wchar_t title[1024] = {};
    GetWindowTextW(hwnd, title, 1024);
    return Utf8(title);
}

// Copies every top-level window handle into a vector through the callback's LPARAM, so callers
// filter a fixed list instead of working inside the enumeration callback.
std::vector<HWND> TopLevel() {
    std::vector<HWND> all;
    EnumWindows([](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&all));
    return all;
}

DWORD ProcessOf(HWND hwnd) {
    // pid starts at 0, so a handle the call does not resolve reports process 0.
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return pid;
}

void PrintRect(const char* name, const RECT& r) {
    std::printf(" %s=%ld,%ld,%ld,%ld", name, r.left, r.top, r.right, r.bottom);
}

// Prints the screen DPI once. Then, for each top-level window of pid, it prints one window line
// followed by one line per descendant control.
int Windows(DWORD pid) {
    HDC screen = GetDC(nullptr);
    std::printf("dpi %d %d\n", GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    for (HWND h : TopLevel()) {
        if (ProcessOf(h) != pid) continue;
        RECT r, c;
        GetWindowRect(h, &r);
        GetClientRect(h, &c);
        std::printf("window hwnd=0x%llx class=%s title=%s visible=%d", (unsigned long long)(UINT_PTR)h,
                    ClassOf(h).c_str(), Quoted(TitleOf(h)).c_str(), IsWindowVisible(h) ? 1 : 0);
        PrintRect("rect", r);
        // A client rectangle always starts at 0,0, so only its right and bottom (the client width
        // and height) are printed.
        std::printf(" client=%ld,%ld style=0x%08lx exstyle=0x%08lx owner=0x%llx icon=0x%llx\n",
                    c.right, c.bottom, (unsigned long)GetWindowLongPtrW(h, GWL_STYLE),
                    (unsigned long)GetWindowLongPtrW(h, GWL_EXSTYLE),
                    (unsigned long long)(UINT_PTR)GetWindow(h, GW_OWNER),
                    (unsigned long long)SendMessageW(h, WM_GETICON, ICON_SMALL, 0));
        std::vector<HWND> children;
        // EnumChildWindows also visits grandchildren, so nested controls appear in one flat list
        // under their top-level window.
        EnumChildWindows(h, [](HWND k, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(k);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&children));
        for (HWND k : children) {
            RECT kr;
            GetWindowRect(k, &kr);
            std::printf("child id=%d class=%s text=%s visible=%d enabled=%d", GetDlgCtrlID(k),
                        ClassOf(k).c_str(), Quoted(TitleOf(k)).c_str(), IsWindowVisible(k) ? 1 : 0,
                        IsWindowEnabled(k) ? 1 : 0);
            PrintRect("rect", kr);
            std::printf(" style=0x%08lx\n", (unsigned long)GetWindowLongPtrW(k, GWL_STYLE));
        }
    }
    return 0;
}

// Tooltip texts live in the other process: the tool structure and the text
// buffer are placed there and read back.
int Tooltips(DWORD pid) {
    // Allocate and write rights are needed as well as read, because the tool structure and its
    // text buffer are built inside the other process.
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) {
        std::fprintf(stderr, "cannot open process %lu\n", (unsigned long)pid);
        return 1;
    }
    const size_t textChars = 1024;
    // One remote block holds a TOOLINFOW at its start, then room for 1024 wide characters (2 bytes
    // each) at offset sizeof(TOOLINFOW).
    auto* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, sizeof(TOOLINFOW) + textChars * 2,
                                                     MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    for (HWND h : TopLevel()) {
        if (ProcessOf(h) != pid || ClassOf(h) != "tooltips_class32") continue;
        const LRESULT count = SendMessageW(h, TTM_GETTOOLCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            TOOLINFOW info = {};
            info.cbSize = TTTOOLINFOW_V2_SIZE;
            // lpszText holds the remote address of the text area, so the tooltip control writes
            // the text there rather than into this process.
            info.lpszText = reinterpret_cast<wchar_t*>(remote + sizeof(TOOLINFOW));
            std::vector<wchar_t> zero(textChars, 0);
            // The text area is zeroed before every tool, so a tool that writes no text reads back
            // as empty instead of showing the previous tool's text.
            WriteProcessMemory(process, remote + sizeof(TOOLINFOW), zero.data(), textChars * 2, nullptr);
            WriteProcessMemory(process, remote, &info, sizeof info, nullptr);
            // A tool whose enumeration fails is skipped without output.
            if (!SendMessageW(h, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(remote))) continue;
            ReadProcessMemory(process, remote, &info, sizeof info, nullptr);
            std::vector<wchar_t> text(textChars, 0);
            // Only 1023 characters are read, which leaves the last local element 0, so Utf8 always
            // finds a terminator.
            ReadProcessMemory(process, remote + sizeof(TOOLINFOW), text.data(), (textChars - 1) * 2, nullptr);
            // With TTF_IDISHWND the tool's uId is a window handle, and that window's control id is
            // printed; otherwise the id is printed as -1.
            HWND tool = (info.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(info.uId) : nullptr;
            std::printf("tool id=%d text=%s\n", tool ? GetDlgCtrlID(tool) : -1,
                        Quoted(Utf8(text.data())).c_str());
        }
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return 0;
}

// Prints each item indented two spaces per depth level, then recurses into its submenu.
// GetMenuItemID reports -1 for an item that opens a submenu, which %u shows as 4294967295.
void PrintMenuItems(HMENU menu, int depth) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        GetMenuStringW(menu, i, text, 512, MF_BYPOSITION);
        HMENU sub = GetSubMenu(menu, i);
        std::printf("%*sitem %d id=%u text=%s%s\n", depth * 2, "", i, GetMenuItemID(menu, i),
                    Quoted(Utf8(text)).c_str(), sub ? " submenu" : "");
        if (sub) PrintMenuItems(sub, depth + 1);
    }
}

int Menus() {
    for (HWND h : TopLevel()) {
        // #32768 is the system class of popup menu windows; hidden ones are skipped.
        if (ClassOf(h) != "#32768" || !IsWindowVisible(h)) continue;
        RECT r;
        GetWindowRect(h, &r);
        std::printf("menu hwnd=0x%llx pid=%lu", (unsigned long long)(UINT_PTR)h, (unsigned long)ProcessOf(h));
        PrintRect("rect", r);
        // Asks the menu window for its menu handle. When none comes back, items is printed as -1
        // and no items are listed.
        HMENU menu = reinterpret_cast<HMENU>(SendMessageW(h, 0x01E1 /* MN_GETHMENU */, 0, 0));
        std::printf(" items=%d\n", menu ? GetMenuItemCount(menu) : -1);
        if (menu) PrintMenuItems(menu, 1);
    }
    return 0;
}

int Strings(const wchar_t* file) {
    // The file is loaded as a data file, so its code is not run and only its resources are read.
    HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        std::fprintf(stderr, "cannot load %s\n", Utf8(file).c_str());
        return 1;
    }
    // Only ids 0 to 999 are probed, so strings with higher ids are not listed.
    for (UINT id = 0; id < 1000; ++id) {
        const wchar_t* text = nullptr;
        // Length 0 gives a read-only pointer to the resource text itself,
        // so an entry that is present but empty is still seen.
        int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
        // The resource text is not NUL-terminated, so its length n is passed to Utf8.
        if (n > 0) std::printf("%u %s\n", id, Quoted(Utf8(text, n)).c_str());
    }
    FreeLibrary(module);
    return 0;
}

// The process that owns a top-level window of this class; 0 when none.
DWORD OwnerOfClass(const wchar_t* className) {
    HWND h = FindWindowW(className, nullptr);
    return h ? ProcessOf(h) : 0;
}

}  // namespace

// Exit codes are 0 on success, 1 when the target lookup or the action fails, and 2 for a bad
// command line. With no verb at all it returns 2 without printing the usage line.
int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring verb = argv[1];
    if ((verb == L"windows" || verb == L"tooltips") && argc == 3) {
        // Only the one window FindWindowW returns is used, so when several programs own windows of
        // the class, just one of them is probed.
        const DWORD pid = OwnerOfClass(argv[2]);
        if (pid == 0) {
            std::fprintf(stderr, "no window of class %s\n", Utf8(argv[2]).c_str());
            return 1;
        }
        return verb == L"windows" ? Windows(pid) : Tooltips(pid);
    }
    if (verb == L"menus") return Menus();
    if (verb == L"strings" && argc == 3) return Strings(argv[2]);
    if (verb == L"command" && argc == 4) {
        // Base 0 accepts decimal, 0x-prefixed hex or leading-0 octal, so a handle printed as
        // hwnd=0x1a2b can be passed back unchanged.
        HWND target = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(argv[2], nullptr, 0)));
        // The ID goes in the low word of wParam with a zero high word, the form of a menu command.
        // PostMessageW returns without waiting for the command to run, so the exit code only says
        // whether it was posted.
        return PostMessageW(target, WM_COMMAND, std::wcstoul(argv[3], nullptr, 0), 0) ? 0 : 1;
    }
    if (verb == L"close" && argc == 3) {
        HWND target = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(argv[2], nullptr, 0)));
        // SC_CLOSE asks the window to close as its system menu's Close item would; the result
        // again only reports whether the message was posted.
        return PostMessageW(target, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: window-probe windows CLASS | tooltips CLASS | menus | strings FILE | command HWND ID | close HWND\n");
    return 2;
}
