// The settings dialog on Windows: the eight values of the settings file in
// the working directory, as the saver's own loader reads them, and a preview
// that runs the saver on the whole screen with the values shown.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/DialogModel.h"
#include "config/Preview.h"
#include "config/win32/resource.h"
#include "picture/JpegDecoder.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/windows/WideNames.h"

namespace {

constexpr UINT_PTR PreviewTimer = 1;
constexpr UINT PreviewPollMs = 200;
// The arrows keep no number of their own (theirs stop at 16 bits of a
// signed value in the buddy); they only say which way and how far.
constexpr int ArrowsMiddle = 500;
constexpr int ThumbnailSide = 96;

constexpr int SwitchIds[SwitchCount] = {IDC_GRID_LINES, IDC_SPIN_X, IDC_SPIN_Y, IDC_SPIN_Z, IDC_TEXTURES};

struct Dialog {
    explicit Dialog(std::string workingFolder) : model(std::move(workingFolder)) {}

    DialogModel model;
    HWND window = nullptr;
    bool filling = false;

    // The picture as the saver would wear it, and the same fitted to the
    // thumbnail as a bottom-up BGR DIB (the decoder also stores the bottom
    // row first).
    DecodedPicture decoded;
    std::vector<unsigned char> dib;
    int dibWidth = 0;
    int dibHeight = 0;

    std::wstring workingFolderWide;
    Preview preview;
    bool previewRunning = false;
    bool ended = false;
};

// ---- text ---------------------------------------------------------------------

std::wstring ItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    std::wstring text(size_t(GetWindowTextLengthW(item)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(item, &text[0], int(text.size()))));
    return text;
}

void SetText(HWND dialog, int id, const std::string& utf8) { SetDlgItemTextW(dialog, id, WideName(utf8).c_str()); }

void Message(Dialog& d, UINT icon, const DialogMessage& message) {
    const std::string text = message.detail.empty() ? message.text : message.text + "\n\n" + message.detail;
    MessageBoxW(d.window, WideName(text).c_str(), WideName(message.title).c_str(), MB_OK | icon);
}

// ---- the numbers ----------------------------------------------------------------

// A field's number, read as the saver reads the file's lines.
int32_t FieldValue(Dialog& d, int id) {
    std::string ascii;
    for (wchar_t c : ItemText(d.window, id)) ascii += c < 128 ? char(c) : '?';
    return ParseSettingsNumber(ascii.c_str());
}

void SetField(Dialog& d, int id, int32_t value) {
    const std::wstring text = std::to_wstring(value);
    if (ItemText(d.window, id) != text) SetDlgItemTextW(d.window, id, text.c_str());
}

// Puts value into a field as the number the model makes of it.
void Commit(Dialog& d, int id, int64_t value) {
    SetField(d, id, id == IDC_TICK ? d.model.CommitTick(value) : d.model.CommitSpin(value));
}

void UpdateNotes(Dialog& d) {
    SetText(d.window, IDC_TICK_NOTE, d.model.TickNoteFor(FieldValue(d, IDC_TICK)));
    SetText(d.window, IDC_SPIN_NOTE, d.model.SpinNoteFor(FieldValue(d, IDC_SPIN)));
}

// ---- the picture ------------------------------------------------------------------

void ShowPicture(Dialog& d) {
    SetText(d.window, IDC_PICTURE_NAME, d.model.Picture());
    PictureVerdict verdict = d.model.JudgedPicture();
    SetText(d.window, IDC_VERDICT, verdict.message);
    d.decoded = std::move(verdict.picture);
    d.dib.clear();
    d.dibWidth = d.dibHeight = 0;
    InvalidateRect(GetDlgItem(d.window, IDC_THUMBNAIL), nullptr, TRUE);
}

// Fits the picture into width x height, averaging when it shrinks, as DIB
// rows of BGR padded to four bytes.
void MakeDib(Dialog& d, int width, int height) {
    const DecodedPicture& p = d.decoded;
    if (d.dibWidth == width && d.dibHeight == height && !d.dib.empty()) return;
    std::vector<unsigned char> shrunk;
    const unsigned char* rgb = p.pixels.data();
    int w = p.width, h = p.height;
    if (width < p.width) {  // the aspect is kept, so the height shrinks too
        shrunk = ShrinkPixels(p.pixels.data(), p.width, p.height, width, height);
        rgb = shrunk.data();
        w = width;
        h = height;
    }
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    d.dib.assign(stride * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* from = rgb + (size_t(y) * w + x) * 3;
            unsigned char* to = &d.dib[size_t(y) * stride + size_t(x) * 3];
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    d.dibWidth = w;
    d.dibHeight = h;
}

// The density of the monitor the control is on; Windows before 10 knows
// only the system's.
int Dpi(const DRAWITEMSTRUCT& item) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto forWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return forWindow ? int(forWindow(item.hwndItem)) : GetDeviceCaps(item.hDC, LOGPIXELSY);
}

void DrawThumbnail(Dialog& d, const DRAWITEMSTRUCT& item) {
    const RECT& r = item.rcItem;
    FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    // 96 pixels at 96 dots per inch, and as many inches at any other density.
    const int side = std::min({MulDiv(ThumbnailSide, Dpi(item), 96),
                               int(r.right - r.left), int(r.bottom - r.top)});
    const DecodedPicture& p = d.decoded;
    if (p.width <= 0 || p.height <= 0 || side <= 0) {
        const int icon = GetSystemMetrics(SM_CXICON);
        DrawIconEx(item.hDC, r.left + (r.right - r.left - icon) / 2, r.top + (r.bottom - r.top - icon) / 2,
                   LoadIconW(nullptr, IDI_WARNING), icon, icon, 0, nullptr, DI_NORMAL);
        return;
    }
    const double scale = double(side) / std::max(p.width, p.height);
    const int w = std::max(1, int(p.width * scale));
    const int h = std::max(1, int(p.height * scale));
    MakeDib(d, w, h);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = d.dibWidth;
    info.bmiHeader.biHeight = d.dibHeight;  // positive: the bottom row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(item.hDC, COLORONCOLOR);
    StretchDIBits(item.hDC, r.left + (r.right - r.left - w) / 2, r.top + (r.bottom - r.top - h) / 2, w, h, 0, 0,
                  d.dibWidth, d.dibHeight, d.dib.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void Browse(Dialog& d) {
    std::vector<wchar_t> file(32768, L'\0');
    // Start at the picture when it is a file; the chooser cannot show others.
    const std::string current = d.model.PictureFile();
    if (RegularFileProblem(current.c_str()).empty()) {
        const std::wstring wide = WideName(current);
        if (wide.size() < file.size()) wide.copy(file.data(), wide.size());
    }
    OPENFILENAMEW open = {};
    open.lStructSize = sizeof open;
    open.hwndOwner = d.window;
    open.lpstrFilter = L"JPEG pictures (*.jpg;*.jpeg;*.jfif)\0*.jpg;*.jpeg;*.jfif\0All files (*.*)\0*.*\0";
    open.nFilterIndex = 1;
    open.lpstrFile = file.data();
    open.nMaxFile = DWORD(file.size());
    open.lpstrInitialDir = d.workingFolderWide.c_str();
    const std::wstring title = WideName(ChooserTitle);
    open.lpstrTitle = title.c_str();
    // The working directory must stay put: it is where the settings are saved.
    // The dialog writes the settings file and nothing else, not even the list
    // of recently used files.
    open.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                 OFN_DONTADDTORECENT | OFN_ENABLESIZING;
    if (!GetOpenFileNameW(&open)) return;

    std::string chosen;
    DialogMessage refusal;
    if (!ExactUtf8Name(file.data(), chosen)) {
        Message(d, MB_ICONWARNING, d.model.RefuseUnwritableName());
        return;
    }
    if (!d.model.ChoosePicture(chosen, refusal)) {
        Message(d, MB_ICONWARNING, refusal);
        return;
    }
    ShowPicture(d);
}

// ---- the values ---------------------------------------------------------------------

// The values as they stand, a number still being typed included.
const SettingsRecord& Current(Dialog& d) {
    Commit(d, IDC_TICK, FieldValue(d, IDC_TICK));
    Commit(d, IDC_SPIN, FieldValue(d, IDC_SPIN));
    return d.model.Record();
}

// Shows the model's values, which Load has just replaced.
void Fill(Dialog& d) {
    d.filling = true;
    SetField(d, IDC_TICK, d.model.Record().tickIntervalMs);
    SetField(d, IDC_SPIN, d.model.Record().spinPeriodMs);
    for (Switch s : AllSwitches)
        CheckDlgButton(d.window, SwitchIds[SwitchIndex(s)], d.model.SwitchOn(s) ? BST_CHECKED : BST_UNCHECKED);
    ShowPicture(d);
    UpdateNotes(d);
    d.filling = false;
}

// Every way the dialog ends comes here: no preview is left behind.
void Finish(Dialog& d, int status) {
    if (d.ended) return;
    d.ended = true;
    KillTimer(d.window, PreviewTimer);
    d.preview.Close();
    d.previewRunning = false;
    DestroyWindow(d.window);
    PostQuitMessage(status);
}

void Save(Dialog& d) {
    Current(d);
    DialogMessage failure;
    if (d.model.Save(failure))
        Finish(d, 0);
    else
        Message(d, MB_ICONERROR, failure);
}

void StartPreview(Dialog& d) {
    const SettingsRecord record = Current(d);
    // A saver still running holds its folder, which a new one replaces.
    d.preview.Close();
    std::string reason;
    if (!d.preview.Open(reason) || !d.preview.RunFullScreen(record, d.model.WorkingFolder(), reason)) {
        d.preview.Close();
        Message(d, MB_ICONWARNING, NoPreviewMessage(reason));
        return;
    }
    d.previewRunning = true;
    SetTimer(d.window, PreviewTimer, PreviewPollMs, nullptr);
}

void WatchPreview(Dialog& d) {
    if (!d.previewRunning || !d.preview.EndedByItself()) return;
    d.previewRunning = false;
    KillTimer(d.window, PreviewTimer);
    d.preview.Close();
    SetForegroundWindow(d.window);
}

// ---- the window -----------------------------------------------------------------------

void Command(Dialog& d, int id, int code) {
    switch (id) {
    case IDC_TICK:
    case IDC_SPIN:
        if (code == EN_CHANGE && !d.filling) UpdateNotes(d);
        if (code == EN_KILLFOCUS && !d.ended) Commit(d, id, FieldValue(d, id));
        return;
    case IDC_BROWSE: Browse(d); return;
    case IDC_DEFAULTS:
        d.model.Load(SettingsRecord());
        Fill(d);
        return;
    case IDC_PREVIEW: StartPreview(d); return;
    case IDOK: Save(d); return;
    case IDCANCEL: Finish(d, 0); return;
    default: break;
    }
    for (Switch s : AllSwitches)
        if (id == SwitchIds[SwitchIndex(s)] && code == BN_CLICKED && !d.filling) {
            d.model.Toggle(s, IsDlgButtonChecked(d.window, id) == BST_CHECKED);
            if (s == Switch::Textures) ShowPicture(d);
        }
}

void SetIcons(HWND window) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (auto [which, metric] : {std::pair<WPARAM, int>{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}}) {
        const int side = GetSystemMetrics(metric);
        HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, side, side, LR_SHARED);
        SendMessageW(window, WM_SETICON, which, LPARAM(icon));
    }
}

INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* d = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        d = reinterpret_cast<Dialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        d->window = window;
        SetIcons(window);
        for (int arrows : {IDC_TICK_ARROWS, IDC_SPIN_ARROWS}) {
            SendDlgItemMessageW(window, arrows, UDM_SETRANGE32, 0, 2 * ArrowsMiddle);
            SendDlgItemMessageW(window, arrows, UDM_SETPOS32, 0, ArrowsMiddle);
        }
        for (int field : {IDC_TICK, IDC_SPIN}) SendDlgItemMessageW(window, field, EM_SETLIMITTEXT, 20, 0);
        return TRUE;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (d && header->code == UDN_DELTAPOS &&
            (header->idFrom == IDC_TICK_ARROWS || header->idFrom == IDC_SPIN_ARROWS)) {
            const int field = header->idFrom == IDC_TICK_ARROWS ? IDC_TICK : IDC_SPIN;
            const NMUPDOWN* step = reinterpret_cast<const NMUPDOWN*>(lParam);
            // The number being typed counts first, so that stepping from it
            // over 0 knows which way it came.
            Commit(*d, field, FieldValue(*d, field));
            Commit(*d, field, int64_t(FieldValue(*d, field)) + step->iDelta);
            SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);  // the arrows' own position stays
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM:
        if (d && wParam == IDC_THUMBNAIL) {
            DrawThumbnail(*d, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        if (d) Command(*d, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_TIMER:
        if (d && wParam == PreviewTimer) WatchPreview(*d);
        return TRUE;
    case WM_CLOSE:
        if (d) Finish(*d, 0);
        return TRUE;
    case WM_ENDSESSION:
        if (d && wParam) d->preview.Close();
        return TRUE;
    default: return FALSE;
    }
}

std::wstring CurrentFolder() {
    std::wstring folder(size_t(GetCurrentDirectoryW(0, nullptr)) + 1, L'\0');
    folder.resize(GetCurrentDirectoryW(DWORD(folder.size()), &folder[0]));
    return folder;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    InstallCrashCleanup();

    // Started by Screen Saver Settings in the system folder, the dialog edits
    // the user's own settings, which the saver then reads.
    EnterSettingsFolder();
    const std::wstring folder = CurrentFolder();
    std::string folderUtf8;
    if (!ExactUtf8Name(folder, folderUtf8)) {
        MessageBoxW(nullptr, WideName(FolderNotUtf8).c_str(), WideName(SaveFailedTitle).c_str(),
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    Dialog d(folderUtf8);
    d.workingFolderWide = folder;
    if (CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_SETTINGS), nullptr, DialogProcedure,
                           reinterpret_cast<LPARAM>(&d)) == nullptr)
        return 1;
    SetText(d.window, IDC_SETTINGS_FILE, d.model.SettingsFileLine());
    d.model.LoadFile();
    Fill(d);
    ShowWindow(d.window, show);
    SetForegroundWindow(d.window);

    HACCEL keys = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDA_SETTINGS));
    MSG message;
    int status = 0;
    while (true) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            status = int(message.wParam);
            break;
        }
        if (got < 0) {
            status = 1;
            break;
        }
        if (!d.ended && TranslateAcceleratorW(d.window, keys, &message)) continue;
        if (!d.ended && IsDialogMessageW(d.window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    d.preview.Close();
    return status;
}
