// The WebView2 COM interfaces the window uses, declared here so that the build
// needs no SDK. The interface ids and the order of the methods (the vtable
// order) follow Microsoft's published WebView2 interface definitions
// (WebView2.idl of the WebView2 SDK and its Win32 reference). Every method
// before the last one the program calls is declared in its place, also those
// it never calls; methods after that are left out. Parameters of methods the
// program never calls are plain pointers where their types are not needed.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

namespace cq::platform::win::wv2 {

// EventRegistrationToken of the WinRT headers: one 64-bit value.
struct EventToken {
    // Filled in by an add_ method and passed by value to the matching remove_ method, so it has to
    // be kept for as long as the handler may need removing.
    std::int64_t value;
};

// The numbers are part of the binary interface. The int base fixes the size at four bytes, which
// is what get_Kind writes through its pointer.
enum ScriptDialogKind : int { dialog_alert = 0, dialog_confirm = 1, dialog_prompt = 2, dialog_beforeunload = 3 };
// The first kinds of a failed process (more follow, the program tells only these).
enum ProcessFailedKind : int { browser_process_exited = 0, render_process_exited = 1, render_process_unresponsive = 2 };

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2ScriptDialogOpeningEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2PrintSettings;

// An interface's own IID. `iid_owner` names the interface that declared it:
// a derived interface without an IID of its own would otherwise answer its
// base's, and a query for it would ask for the wrong interface
// (has_own_iid in com_callback.hpp refuses that at compile time).
#define CQ_WV2_IID(type, a, b, c, d0, d1, d2, d3, d4, d5, d6, d7)            \
    static constexpr GUID iid = {a, b, c, {d0, d1, d2, d3, d4, d5, d6, d7}}; \
    using iid_owner = type

// ---------------------------------------------------------------- completion and event handlers
// Implemented by the program: one Invoke each.

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    CQ_WV2_IID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4e8a3389, 0xc9d8, 0x4bd2, 0xb6, 0xb5, 0x12,
               0x4f, 0xee, 0x6c, 0xc1, 0x4d);
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* environment) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    CQ_WV2_IID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6c4819f3, 0xc9b7, 0x4260, 0x81, 0x27, 0xc9,
               0xf5, 0xbd, 0xe7, 0xf6, 0x8c);
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* controller) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    CQ_WV2_IID(ICoreWebView2NavigationStartingEventHandler, 0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc, 0xf8, 0x88, 0x1f,
               0xbd, 0x76, 0xe3);
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    CQ_WV2_IID(ICoreWebView2NewWindowRequestedEventHandler, 0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf, 0x2d, 0x3f, 0xa7,
               0xab, 0x56, 0x51);
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

struct ICoreWebView2ScriptDialogOpeningEventHandler : IUnknown {
    CQ_WV2_IID(ICoreWebView2ScriptDialogOpeningEventHandler, 0xef381bf9, 0xafa8, 0x4e37, 0x91, 0xc4, 0x8a, 0xc4, 0x85,
               0x24, 0xbd, 0xfb);
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ScriptDialogOpeningEventArgs* args) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    CQ_WV2_IID(ICoreWebView2WebMessageReceivedEventHandler, 0x57213f19, 0x00e6, 0x49fa, 0x8e, 0x07, 0x89, 0x8e, 0xa0,
               0x1e, 0xcb, 0xd2);
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    CQ_WV2_IID(ICoreWebView2ProcessFailedEventHandler, 0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b,
               0xc7, 0xf1);
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    CQ_WV2_IID(ICoreWebView2ExecuteScriptCompletedHandler, 0x49511172, 0xcc67, 0x4bca, 0x99, 0x23, 0x13, 0x71, 0x12,
               0xf4, 0xc4, 0xcc);
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR result_as_json) = 0;
};

struct ICoreWebView2PrintToPdfCompletedHandler : IUnknown {
    CQ_WV2_IID(ICoreWebView2PrintToPdfCompletedHandler, 0xccf1ef04, 0xfd8e, 0x4d5f, 0xb2, 0xde, 0x09, 0x83, 0xe4, 0x1b,
               0x8c, 0x36);
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, BOOL succeeded) = 0;
};

// ---------------------------------------------------------------- environment options
// Implemented by the program and handed to the runtime's environment creation.

struct ICoreWebView2EnvironmentOptions : IUnknown {
    CQ_WV2_IID(ICoreWebView2EnvironmentOptions, 0x2fde08a8, 0x1e9a, 0x4766, 0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1,
               0xc5);
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// ---------------------------------------------------------------- objects of the runtime

struct ICoreWebView2Environment : IUnknown {
    CQ_WV2_IID(ICoreWebView2Environment, 0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc);
    virtual HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2Controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(void* content, int status, LPCWSTR reason,
                                                                LPCWSTR headers, void** response) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventToken token) = 0;
};

struct ICoreWebView2Environment2 : ICoreWebView2Environment {
    // Slot 8. This version and the next three exist to hold their places in the table and declare
    // no id, so their iid is the inherited one of ICoreWebView2Environment. Do not query for them
    // by it: the answer would promise no more than the base methods.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR uri, LPCWSTR method, void* content,
                                                               LPCWSTR headers, void** request) = 0;
};
struct ICoreWebView2Environment3 : ICoreWebView2Environment2 {
    // Slots 9 and 10, after the single method of the version before.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(HWND parent, void* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(void** info) = 0;
};
struct ICoreWebView2Environment4 : ICoreWebView2Environment3 {
    // Slot 11.
    virtual HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND hwnd, IUnknown** provider) = 0;
};
struct ICoreWebView2Environment5 : ICoreWebView2Environment4 {
    // Slots 12 and 13.
    virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventToken token) = 0;
};
struct ICoreWebView2Environment6 : ICoreWebView2Environment5 {
    CQ_WV2_IID(ICoreWebView2Environment6, 0xe59ee362, 0xacbd, 0x4857, 0x9a, 0x8e, 0xd3, 0x64, 0x4d, 0x94, 0x59, 0xa9);
    virtual HRESULT STDMETHODCALLTYPE CreatePrintSettings(ICoreWebView2PrintSettings** settings) = 0;
};

struct ICoreWebView2PrintSettings : IUnknown {
    CQ_WV2_IID(ICoreWebView2PrintSettings, 0x377f3721, 0xc74e, 0x48ca, 0x8d, 0xb1, 0xdf, 0x68, 0xe5, 0x1d, 0x60, 0xe2);
    virtual HRESULT STDMETHODCALLTYPE get_Orientation(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Orientation(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ScaleFactor(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ScaleFactor(double value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PageWidth(double* inches) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PageWidth(double inches) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PageHeight(double* inches) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PageHeight(double inches) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MarginTop(double* inches) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MarginTop(double inches) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MarginBottom(double* inches) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MarginBottom(double inches) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MarginLeft(double* inches) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MarginLeft(double inches) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MarginRight(double* inches) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MarginRight(double inches) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShouldPrintBackgrounds(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ShouldPrintBackgrounds(BOOL value) = 0;
};

struct ICoreWebView2Controller : IUnknown {
    CQ_WV2_IID(ICoreWebView2Controller, 0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f);
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) = 0;
};

struct ICoreWebView2Settings : IUnknown {
    CQ_WV2_IID(ICoreWebView2Settings, 0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00);
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) = 0;
};

struct ICoreWebView2Deferral : IUnknown {
    CQ_WV2_IID(ICoreWebView2Deferral, 0xc10e7f7b, 0xb585, 0x46f0, 0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0);
    virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    CQ_WV2_IID(ICoreWebView2NavigationStartingEventArgs, 0x5b495469, 0xe119, 0x438a, 0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f,
               0x2e, 0x49);
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(void** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    CQ_WV2_IID(ICoreWebView2NewWindowRequestedEventArgs, 0x34acb11c, 0xfc37, 0x4418, 0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e,
               0xaf, 0xb9);
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* new_window) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** new_window) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

struct ICoreWebView2ScriptDialogOpeningEventArgs : IUnknown {
    CQ_WV2_IID(ICoreWebView2ScriptDialogOpeningEventArgs, 0x7390bb70, 0xabe0, 0x4843, 0x95, 0x29, 0xf1, 0x43, 0xb3,
               0x1b, 0x03, 0xd6);
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Kind(ScriptDialogKind* kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) = 0;
    virtual HRESULT STDMETHODCALLTYPE Accept() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    CQ_WV2_IID(ICoreWebView2WebMessageReceivedEventArgs, 0x0f99a40c, 0xe962, 0x4207, 0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef,
               0xf8, 0x49);
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    CQ_WV2_IID(ICoreWebView2ProcessFailedEventArgs, 0x8155a9a4, 0x1474, 0x4a86, 0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6,
               0xb8, 0xca);
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) = 0;
};

struct ICoreWebView2 : IUnknown {
    CQ_WV2_IID(ICoreWebView2, 0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e);
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                             EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                                  EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* handler,
                                                              EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                        EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script, void* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                                    ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CapturePreview(int format, void* stream, void* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                             EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR parameters, void* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR event, void** receiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                             EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int context) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri, int context) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventToken token) = 0;
};

// The later versions of the web view, each adding its methods after those of
// the one before; only ICoreWebView2_7 (PrintToPdf) is asked for.
struct ICoreWebView2_2 : ICoreWebView2 {
    // Slots 61 to 67. As with the environment, versions two to six declare no id and inherit the
    // one of ICoreWebView2, so they must not be queried for by iid.
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(void* request) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CookieManager(void** manager) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) = 0;
};
struct ICoreWebView2_3 : ICoreWebView2_2 {
    // Slots 68 to 72.
    virtual HRESULT STDMETHODCALLTYPE TrySuspend(void* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR host, LPCWSTR folder, int access) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR host) = 0;
};
struct ICoreWebView2_4 : ICoreWebView2_3 {
    // Slots 73 to 76.
    virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventToken token) = 0;
};
struct ICoreWebView2_5 : ICoreWebView2_4 {
    // Slots 77 and 78.
    virtual HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(void* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested(EventToken token) = 0;
};
struct ICoreWebView2_6 : ICoreWebView2_5 {
    // Slot 79.
    virtual HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() = 0;
};
struct ICoreWebView2_7 : ICoreWebView2_6 {
    CQ_WV2_IID(ICoreWebView2_7, 0x79c24d83, 0x09a3, 0x45ae, 0x94, 0x18, 0x48, 0x7f, 0x32, 0xa5, 0x87, 0x40);
    virtual HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR path, ICoreWebView2PrintSettings* settings,
                                                 ICoreWebView2PrintToPdfCompletedHandler* handler) = 0;
};

#undef CQ_WV2_IID

// The export of the runtime's client library (EmbeddedBrowserWebView.dll)
// that creates an environment: whether to check for a browser process of the
// same user-data folder, the kind of runtime (0: the installed Evergreen one),
// the user-data folder, the options and the completion handler.
inline constexpr const char* kCreateEnvironmentExport = "CreateWebViewEnvironmentWithOptionsInternal";
using CreateEnvironmentFunction = HRESULT(STDMETHODCALLTYPE*)(
    BOOL check_running_instance, int runtime_kind, LPCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace cq::platform::win::wv2
