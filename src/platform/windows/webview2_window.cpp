#include "platform/windows/webview2_window.hpp"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/page_bridge.hpp"
#include "platform/platform.hpp"
#include "platform/windows/com_callback.hpp"
#include "platform/windows/prompt_box.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/webview2_interfaces.hpp"
#include "platform/windows/view_recovery.hpp"
#include "platform/windows/webview2_runtime.hpp"
#include "platform/window_placement.hpp"

#ifndef COPPERQUILL_WEBVIEW2_DOWNLOAD_URL
#error "COPPERQUILL_WEBVIEW2_DOWNLOAD_URL is set by the build (CMakeLists.txt)"
#endif

namespace cq::platform::win {

namespace fs = std::filesystem;
using namespace wv2;

std::string webview2_required_text(const std::string& details) {
    return "Copperquill requires the Microsoft Edge WebView2 Runtime to display its user interface.\n"
           "\n"
           "Details: " +
           details +
           "\n"
           "\n"
           "Would you like to open the official Microsoft download page to install WebView2?";
}

namespace {

constexpr const wchar_t* kWindowClass = L"CopperquillWindow";
constexpr UINT kScriptDialogMessage = WM_APP + 1;
// Make the web view again, from the message loop (on_process_failed).
constexpr UINT kRecreateViewMessage = WM_APP + 2;
constexpr UINT_PTR kCloseTimer = 1;
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = 0;
// A4 in inches, the unit of the print settings.
constexpr double kA4Width = 210.0 / 25.4;
constexpr double kA4Height = 297.0 / 25.4;

struct WindowState {
    WindowState(const window::Reports& r, std::string address, fs::path profile_folder)
        : reports(r),
          url(std::move(address)),
          origin(window::address_origin(url)),
          profile(std::move(profile_folder)) {}

    const window::Reports& reports;
    std::string url;
    std::string origin;  // the program's own address: the only one shown
    fs::path profile;
    HWND hwnd = nullptr;
    bool open_maximised = false;  // a small screen: shown maximised
    ComRef<ICoreWebView2Environment> environment;
    ComRef<ICoreWebView2Controller> controller;
    ComRef<ICoreWebView2> view;
    unsigned close_question = 0;  // the latest close asked of the page
    bool close_settled = true;
    RecoveryState recovery;  // the page brought back or the view made again, and when
};

std::string taken_text(LPWSTR text) {
    if (text == nullptr) return {};
    std::string utf8 = narrow(text);
    ::CoTaskMemFree(text);
    return utf8;
}

LPWSTR allocated_copy(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), bytes);
    return copy;
}

std::string describe(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return error_text(static_cast<unsigned long>(result)) + " (" + code + ")";
}

[[noreturn]] void leave(WindowState& state, int code) {
    if (state.reports.before_exit) state.reports.before_exit();
    std::fflush(nullptr);
    std::_Exit(code);
}

[[noreturn]] void window_failed(const window::Reports& reports, const std::string& why) {
    const std::string text = "Failed to create window: " + why;
    if (reports.crash_log) reports.crash_log(text);
    message_box(window::error_title, text, BoxButtons::ok);
    std::fflush(nullptr);
    std::_Exit(1);
}

// No runtime, or one that cannot start: offer the download page and end.
[[noreturn]] void runtime_missing(WindowState& state, const std::string& why) {
    if (state.reports.crash_log) state.reports.crash_log("WebView2 initialization failed: " + why);
    // The empty window takes no clicks while the box asks.
    if (state.hwnd != nullptr) ::EnableWindow(state.hwnd, FALSE);
    if (message_box(kWebView2RequiredTitle, webview2_required_text(why), BoxButtons::yes_no))
        spawn_detached({"cmd", "/c", "start", COPPERQUILL_WEBVIEW2_DOWNLOAD_URL});  // a failure is ignored
    if (state.hwnd != nullptr) ::DestroyWindow(state.hwnd);
    leave(state, 1);
}

// ---------------------------------------------------------------- the page

// Calls a function of the page's bridge object (copperquill.pdfSaved) with one
// string argument.
void call_page(WindowState& state, const char* function, const std::string& argument) {
    if (!state.view) return;
    const std::string script = std::string(function) + '(' +
                               nlohmann::json(argument).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                               ");";
    auto* done = new ComCallback<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
        [](HRESULT, LPCWSTR) { return S_OK; });
    state.view->ExecuteScript(widen(script).c_str(), done);
    done->Release();
}

void set_a4(const ComRef<ICoreWebView2PrintSettings>& settings) {
    if (!settings) return;
    settings->put_PageWidth(kA4Width);
    settings->put_PageHeight(kA4Height);
    settings->put_ShouldPrintBackgrounds(TRUE);
}

// Prints the page to a PDF file on A4 in Documents\Copperquill, first under a
// temporary name, then given its own (never replacing another file).
void save_pdf(WindowState& state, const std::string& name) {
    const fs::path folder = window::pdf_folder(documents_dir());
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        call_page(state, "copperquill.pdfFailed", "cannot create " + path_to_utf8(folder) + ": " + ec.message());
        return;
    }
    const ComRef<ICoreWebView2_7> printer = state.view.query<ICoreWebView2_7>();
    if (!printer) {
        call_page(state, "copperquill.pdfFailed",
                  "this WebView2 runtime cannot save PDF files; update the Microsoft Edge WebView2 Runtime");
        return;
    }
    GUID id{};
    wchar_t id_text[64] = L"";
    ::CoCreateGuid(&id);
    ::StringFromGUID2(id, id_text, 64);
    const fs::path printing = folder / (std::wstring(L".printing-") + id_text + L".pdf");
    const fs::path destination = window::pdf_destination(folder, name);

    ComRef<ICoreWebView2PrintSettings> settings;
    if (const auto environment = state.environment.query<ICoreWebView2Environment6>())
        environment->CreatePrintSettings(settings.out());
    set_a4(settings);

    WindowState* s = &state;
    auto* done = new ComCallback<ICoreWebView2PrintToPdfCompletedHandler, HRESULT, BOOL>(
        [s, printing, destination](HRESULT result, BOOL succeeded) {
            std::string failure;
            std::error_code ec;
            if (FAILED(result)) failure = "printing failed: " + describe(result);
            else if (!succeeded || !fs::is_regular_file(printing, ec)) failure = "the PDF file was not written";
            std::optional<fs::path> saved;
            if (failure.empty()) saved = window::place_pdf(printing, destination, failure);
            fs::remove(printing, ec);  // left over only when it found no name
            if (saved) call_page(*s, "copperquill.pdfSaved", path_to_utf8(*saved));
            else call_page(*s, "copperquill.pdfFailed", failure);
            return S_OK;
        });
    const HRESULT started = printer->PrintToPdf(printing.c_str(), settings.get(), done);
    done->Release();
    if (FAILED(started)) call_page(state, "copperquill.pdfFailed", "printing failed: " + describe(started));
}

void open_external(WindowState& state, const std::string& target) {
    if (state.reports.open_in_browser) state.reports.open_in_browser(target);
}

// What the page asks through window.chrome.webview.postMessage: only its own
// pages may save files or open addresses.
void on_page_message(WindowState& state, ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    if (FAILED(args->get_Source(&source)) || window::address_origin(taken_text(source)) != state.origin) return;
    LPWSTR text = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&text))) return;
    const std::optional<window::PageMessage> message = window::parse_page_message(taken_text(text));
    if (!message) return;
    switch (message->action) {
        case window::PageAction::save_pdf: save_pdf(state, message->argument); break;
        case window::PageAction::open_folder:
            open_external(state, path_to_utf8(window::pdf_folder(documents_dir())));
            break;
        case window::PageAction::open_external:
            if (window::external_address_allowed(message->argument)) open_external(state, message->argument);
            break;
        case window::PageAction::close_window: leave(state, 0);
    }
}

// The view shows the program and nothing else: a navigation away from its
// origin is cancelled; one the user started (a link) goes to the default
// browser when it is an address the page may open outside.
void on_navigation_starting(WindowState& state, ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR raw = nullptr;
    if (FAILED(args->get_Uri(&raw))) return;
    const std::string target = taken_text(raw);
    if (window::within_program(target, state.origin)) return;
    args->put_Cancel(TRUE);
    BOOL by_user = FALSE;
    args->get_IsUserInitiated(&by_user);
    if (by_user && window::external_address_allowed(target)) open_external(state, target);
}

// A window the page opens never opens inside the program.
void on_new_window(WindowState& state, ICoreWebView2NewWindowRequestedEventArgs* args) {
    args->put_Handled(TRUE);
    LPWSTR raw = nullptr;
    if (FAILED(args->get_Uri(&raw))) return;
    const std::string target = taken_text(raw);
    if (window::external_address_allowed(target)) open_external(state, target);
}

void start_web_view(WindowState& state);

// The web view's processes went away: the page is brought back (its own
// process ended) or the web view is made again (the browser process ended and
// took the view with it), rather than leave an empty window or take the user
// to the runtime's download. Another end shortly after means the web view
// cannot run here (view_recovery.hpp).
void on_process_failed(WindowState& state, ICoreWebView2ProcessFailedEventArgs* args) {
    ProcessFailedKind kind = render_process_unresponsive;
    args->get_ProcessFailedKind(&kind);
    switch (after_process_failure(kind, ::GetTickCount64(), state.recovery)) {
        case Recovery::none: return;
        case Recovery::reload_page: state.view->Reload(); return;
        case Recovery::recreate_view:
            if (state.controller) state.controller->Close();
            state.view = {};
            state.controller = {};
            state.environment = {};
            // Posted: the view is not made again inside one of its own events.
            ::PostMessageW(state.hwnd, kRecreateViewMessage, 0, 0);
            return;
        case Recovery::give_up:
            runtime_missing(state,
                            kind == browser_process_exited
                                ? "the WebView2 browser process ended again right after the web view was made again"
                                : "the web content process ended again right after the page was reloaded");
    }
}

// ---------------------------------------------------------------- script dialogs

// One alert, confirm or prompt of the page, answered from the window's own
// message loop (not inside the web view's event).
struct ScriptDialog {
    ComRef<ICoreWebView2ScriptDialogOpeningEventArgs> args;
    ComRef<ICoreWebView2Deferral> deferral;
};

void on_script_dialog(WindowState& state, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
    auto dialog = std::make_unique<ScriptDialog>();
    dialog->args = ComRef<ICoreWebView2ScriptDialogOpeningEventArgs>::share(args);
    if (FAILED(args->GetDeferral(dialog->deferral.out()))) return;
    if (::PostMessageW(state.hwnd, kScriptDialogMessage, 0, reinterpret_cast<LPARAM>(dialog.get()))) dialog.release();
}

void show_script_dialog(WindowState& state, std::unique_ptr<ScriptDialog> dialog) {
    ICoreWebView2ScriptDialogOpeningEventArgs* args = dialog->args.get();
    ScriptDialogKind kind = dialog_alert;
    args->get_Kind(&kind);
    if (kind == dialog_beforeunload) {
        args->Accept();
    } else {
        LPWSTR raw = nullptr;
        args->get_Message(&raw);
        const std::wstring text = widen_lines(taken_text(raw));
        const std::wstring title = widen(window::dialog_title);
        if (kind == dialog_prompt) {
            LPWSTR suggested = nullptr;
            args->get_DefaultText(&suggested);
            const std::wstring initial = suggested != nullptr ? suggested : L"";
            if (suggested != nullptr) ::CoTaskMemFree(suggested);
            // A prompt that is cancelled answers null: it is not accepted.
            if (const auto answer = prompt_box(state.hwnd, title, text, initial)) {
                args->put_ResultText(answer->c_str());
                args->Accept();
            }
        } else {
            const UINT style = kind == dialog_alert ? MB_OK | MB_ICONINFORMATION : MB_OKCANCEL | MB_ICONQUESTION;
            if (::MessageBoxW(state.hwnd, text.c_str(), title.c_str(), style) == IDOK) args->Accept();
        }
    }
    if (dialog->deferral) dialog->deferral->Complete();
}

// ---------------------------------------------------------------- closing

// The close button, Alt+F4 or the window menu: the page is asked first
// whether unsaved work would be lost. It answers true (close now) or false
// (it asks the user and posts "close-window" if they agree); no answer in
// time, or an error, closes.
void ask_page_to_close(WindowState& state) {
    if (!state.view) leave(state, 0);
    const unsigned question = ++state.close_question;
    state.close_settled = false;
    WindowState* s = &state;
    auto* answered = new ComCallback<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
        [s, question](HRESULT result, LPCWSTR json) {
            if (question != s->close_question || s->close_settled) return S_OK;
            s->close_settled = true;
            ::KillTimer(s->hwnd, kCloseTimer);
            const bool page_asks = SUCCEEDED(result) && json != nullptr && std::wcscmp(json, L"false") == 0;
            if (!page_asks) leave(*s, 0);
            return S_OK;
        });
    static constexpr const wchar_t* script =
        L"window.copperquill && typeof copperquill.windowCloseRequested === 'function' ? "
        L"copperquill.windowCloseRequested() : true";
    const HRESULT asked = state.view->ExecuteScript(script, answered);
    answered->Release();
    if (FAILED(asked)) leave(state, 0);
    ::SetTimer(state.hwnd, kCloseTimer, window::close_answer_ms, nullptr);
}

// ---------------------------------------------------------------- the window

int scaled(int logical, UINT dpi) { return ::MulDiv(logical, static_cast<int>(dpi), 96); }

// The outer size of a window whose client area is `width` × `height` logical
// pixels at `dpi`.
SIZE outer_size(int width, int height, UINT dpi) {
    RECT r{0, 0, scaled(width, dpi), scaled(height, dpi)};
    ::AdjustWindowRectExForDpi(&r, kStyle, FALSE, kExStyle, dpi);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void fit_view(WindowState& state) {
    if (!state.controller) return;
    RECT client{};
    ::GetClientRect(state.hwnd, &client);
    state.controller->put_Bounds(client);
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* state = reinterpret_cast<WindowState*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (state == nullptr) return ::DefWindowProcW(hwnd, message, wparam, lparam);
    switch (message) {
        case WM_GETMINMAXINFO: {
            const SIZE least = outer_size(window::min_width, window::min_height, ::GetDpiForWindow(hwnd));
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            info->ptMinTrackSize = POINT{least.cx, least.cy};
            return 0;
        }
        case WM_DPICHANGED: {
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE: fit_view(*state); return 0;
        case WM_MOVE:
        case WM_MOVING:
            if (state->controller) state->controller->NotifyParentWindowPositionChanged();
            break;
        case WM_SETFOCUS:
            if (state->controller) state->controller->MoveFocus(0);  // programmatic
            return 0;
        case WM_CLOSE: ask_page_to_close(*state); return 0;
        case WM_TIMER:
            if (wparam == kCloseTimer) {
                ::KillTimer(hwnd, kCloseTimer);
                if (!state->close_settled) {
                    state->close_settled = true;
                    leave(*state, 0);
                }
                return 0;
            }
            break;
        case kScriptDialogMessage:
            show_script_dialog(*state, std::unique_ptr<ScriptDialog>(reinterpret_cast<ScriptDialog*>(lparam)));
            return 0;
        case kRecreateViewMessage: start_web_view(*state); return 0;
        default: break;
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

// The first size, in the logical pixels of the monitor the system placed the
// window on, inside that monitor's work area (the screen less the task bar),
// centred there; whether a small screen wants it maximised.
bool place_in_work_area(HWND hwnd) {
    const UINT dpi = ::GetDpiForWindow(hwnd);
    const SIZE first = outer_size(window::initial_width, window::initial_height, dpi);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) {
        ::SetWindowPos(hwnd, nullptr, 0, 0, first.cx, first.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return false;
    }
    const RECT& m = info.rcMonitor;
    const RECT& w = info.rcWork;
    const window::Placement p = window::initial_placement({m.left, m.top, m.right - m.left, m.bottom - m.top},
                                                          {w.left, w.top, w.right - w.left, w.bottom - w.top}, first.cx,
                                                          first.cy, 0, 0, dpi / 96.0);
    ::SetWindowPos(hwnd, nullptr, p.outer.x, p.outer.y, p.outer.width, p.outer.height, SWP_NOZORDER | SWP_NOACTIVATE);
    return p.maximised;
}

HWND create_window(WindowState& state, std::string& why) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.style = CS_HREDRAW | CS_VREDRAW;
    type.lpfnWndProc = window_procedure;
    type.hInstance = instance;
    type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // The program's icon (packaging/windows/copperquill.rc); none in a test program.
    type.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    type.lpszClassName = kWindowClass;
    if (::RegisterClassExW(&type) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        why = error_text(::GetLastError());
        return nullptr;
    }
    const std::wstring title = widen(window::title());
    HWND hwnd = ::CreateWindowExW(kExStyle, kWindowClass, title.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (hwnd == nullptr) {
        why = error_text(::GetLastError());
        return nullptr;
    }
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    state.open_maximised = place_in_work_area(hwnd);
    return hwnd;
}

// ---------------------------------------------------------------- the web view

// The options handed to the runtime: the page's language, the runtime that
// was found as the version the program expects, everything else at its default.
class EnvironmentOptions final : public ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions> {
public:
    explicit EnvironmentOptions(std::wstring version) : version_(std::move(version)) {}
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return give(L"", value); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give(widen(window::page_language), value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return give(version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (allow == nullptr) return E_POINTER;
        *allow = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

private:
    static HRESULT give(const std::wstring& text, LPWSTR* value) {
        if (value == nullptr) return E_POINTER;
        *value = allocated_copy(text);
        return *value != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    std::wstring version_;
};

// Calls on(state, args) for each of the web view's events that `add` registers for.
template <class Handler, class Add, class Args>
void listen(WindowState& state, Add add, void (*on)(WindowState&, Args*)) {
    WindowState* s = &state;
    auto* handler = new ComCallback<Handler, ICoreWebView2*, Args*>([s, on](ICoreWebView2*, Args* args) {
        on(*s, args);
        return S_OK;
    });
    EventToken token{};
    (state.view.get()->*add)(handler, &token);
    handler->Release();
}

void attach_view(WindowState& state, ICoreWebView2Controller* controller) {
    state.controller = ComRef<ICoreWebView2Controller>::share(controller);
    if (FAILED(controller->get_CoreWebView2(state.view.out())) || !state.view)
        runtime_missing(state, "the web view has no page");
    ComRef<ICoreWebView2Settings> settings;
    if (SUCCEEDED(state.view->get_Settings(settings.out())) && settings)
        settings->put_AreDefaultScriptDialogsEnabled(FALSE);

    listen<ICoreWebView2NavigationStartingEventHandler>(state, &ICoreWebView2::add_NavigationStarting,
                                                        on_navigation_starting);
    listen<ICoreWebView2NavigationStartingEventHandler>(state, &ICoreWebView2::add_FrameNavigationStarting,
                                                        on_navigation_starting);
    listen<ICoreWebView2NewWindowRequestedEventHandler>(state, &ICoreWebView2::add_NewWindowRequested, on_new_window);
    listen<ICoreWebView2ScriptDialogOpeningEventHandler>(state, &ICoreWebView2::add_ScriptDialogOpening,
                                                         on_script_dialog);
    listen<ICoreWebView2WebMessageReceivedEventHandler>(state, &ICoreWebView2::add_WebMessageReceived, on_page_message);
    listen<ICoreWebView2ProcessFailedEventHandler>(state, &ICoreWebView2::add_ProcessFailed, on_process_failed);

    fit_view(state);
    controller->put_IsVisible(TRUE);
    // The keyboard goes to the page from the start (F8 without a click first),
    // unless the user has meanwhile moved to another program.
    if (::GetForegroundWindow() == state.hwnd) controller->MoveFocus(0);  // programmatic
    if (FAILED(state.view->Navigate(widen(state.url).c_str())))
        runtime_missing(state, "the web view cannot load the page");
}

// The executable's file name ("copperquill.exe"), which the WebView2 policies
// may be set for.
std::string own_file_name() {
    wchar_t buffer[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return "copperquill.exe";
    return path_to_utf8(fs::path(std::wstring(buffer, n)).filename());
}

// Finds and loads the runtime and starts creating the environment; the rest
// follows from the message loop as the runtime reports back.
void start_web_view(WindowState& state) {
    std::string why;
    const std::optional<WebViewRuntime> runtime = pick_runtime(
        registered_runtimes(), runtime_overrides(own_file_name()),
        [](const fs::path& path) {
            std::error_code ec;
            return fs::exists(path, ec);
        },
        why);
    if (!runtime) runtime_missing(state, why);

    HMODULE client = ::LoadLibraryExW(runtime->client_dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (client == nullptr)
        runtime_missing(state,
                        "cannot load " + path_to_utf8(runtime->client_dll) + ": " + error_text(::GetLastError()));
    const auto create = reinterpret_cast<CreateEnvironmentFunction>(
        reinterpret_cast<void*>(::GetProcAddress(client, kCreateEnvironmentExport)));
    if (create == nullptr)
        runtime_missing(state, path_to_utf8(runtime->client_dll) + " has no " + kCreateEnvironmentExport);

    WindowState* s = &state;
    auto* environment_ready =
        new ComCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
            [s](HRESULT result, ICoreWebView2Environment* environment) {
                if (FAILED(result) || environment == nullptr) {
                    // Tried once more before giving up, as the loader does.
                    if (after_environment_failure(s->recovery) == Recovery::recreate_view) {
                        ::PostMessageW(s->hwnd, kRecreateViewMessage, 0, 0);
                        return S_OK;
                    }
                    runtime_missing(*s, "the web view environment could not be created: " + describe(result));
                }
                s->environment = ComRef<ICoreWebView2Environment>::share(environment);
                auto* controller_ready =
                    new ComCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                    ICoreWebView2Controller*>([s](HRESULT result, ICoreWebView2Controller* controller) {
                        if (FAILED(result) || controller == nullptr)
                            runtime_missing(*s, "the web view could not be created: " + describe(result));
                        attach_view(*s, controller);
                        return S_OK;
                    });
                const HRESULT asked = environment->CreateCoreWebView2Controller(s->hwnd, controller_ready);
                controller_ready->Release();
                if (FAILED(asked)) runtime_missing(*s, "the web view could not be created: " + describe(asked));
                return S_OK;
            });
    auto* options = new EnvironmentOptions(widen(runtime->version));
    const HRESULT started = create(TRUE, 0, state.profile.c_str(), options, environment_ready);
    options->Release();
    environment_ready->Release();
    if (FAILED(started)) runtime_missing(state, "the web view environment could not be created: " + describe(started));
}

}  // namespace

void run_webview2_window(const std::string& url, const fs::path& log_dir, const window::Reports& reports) {
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // Shared with the window and the runtime's callbacks until the process ends.
    auto* state = new WindowState(reports, url, log_dir / window::profile_folder);
    std::string why;
    state->hwnd = create_window(*state, why);
    if (state->hwnd == nullptr) window_failed(reports, why);
    std::error_code ignored;
    fs::create_directories(state->profile, ignored);
    ::ShowWindow(state->hwnd, state->open_maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    ::UpdateWindow(state->hwnd);
    start_web_view(*state);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    leave(*state, 0);
}

}  // namespace cq::platform::win
