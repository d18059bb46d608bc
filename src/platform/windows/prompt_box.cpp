#include "platform/windows/prompt_box.hpp"

#include <vector>

namespace cq::platform::win {

namespace {

constexpr WORD kMessageId = 100;
constexpr WORD kEditId = 101;
// The predefined window classes of dialog items, by their atoms.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

// A dialog template is a packed sequence of WORDs, items aligned to DWORDs.
class Template {
public:
    void word(WORD w) { words_.push_back(w); }
    void dword(DWORD d) {
        word(LOWORD(d));
        word(HIWORD(d));
    }
    void text(const std::wstring& s) {
        for (wchar_t c : s) word(static_cast<WORD>(c));
        word(0);
    }
    void align() {
        if (words_.size() % 2 != 0) word(0);
    }
    void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD type, const std::wstring& title) {
        align();
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);  // extended style
        word(static_cast<WORD>(x));
        word(static_cast<WORD>(y));
        word(static_cast<WORD>(cx));
        word(static_cast<WORD>(cy));
        word(id);
        word(0xFFFF);
        word(type);
        text(title);
        word(0);  // no creation data
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    std::vector<WORD> words_;
};

struct PromptState {
    const std::wstring* initial;
    std::wstring answer;
};

INT_PTR CALLBACK prompt_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
            const auto* state = reinterpret_cast<const PromptState*>(lparam);
            ::SetDlgItemTextW(dialog, kEditId, state->initial->c_str());
            ::SendDlgItemMessageW(dialog, kEditId, EM_SETSEL, 0, -1);
            ::SetFocus(::GetDlgItem(dialog, kEditId));
            return FALSE;  // the focus was set here
        }
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK) {
                auto* state = reinterpret_cast<PromptState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
                const int length = ::GetWindowTextLengthW(::GetDlgItem(dialog, kEditId));
                std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
                ::GetDlgItemTextW(dialog, kEditId, text.data(), length + 1);
                text.resize(static_cast<std::size_t>(length));
                state->answer = text;
                ::EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (LOWORD(wparam) == IDCANCEL) {
                ::EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            break;
        default: break;
    }
    return FALSE;
}

}  // namespace

std::optional<std::wstring> prompt_box(HWND owner, const std::wstring& title, const std::wstring& message,
                                       const std::wstring& initial) {
    // Dialog units: about a quarter of the average character width across,
    // an eighth of the character height down.
    Template t;
    t.dword(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.dword(0);  // extended style
    t.word(4);   // items
    t.word(0);
    t.word(0);
    t.word(280);
    t.word(96);
    t.word(0);  // no menu
    t.word(0);  // the standard dialog class
    t.text(title);
    t.word(9);
    t.text(L"Segoe UI");
    t.item(SS_LEFT | SS_NOPREFIX, 8, 8, 264, 34, kMessageId, kStaticClass, message);
    t.item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 46, 264, 14, kEditId, kEditClass, L"");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 160, 72, 54, 16, IDOK, kButtonClass, L"OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 218, 72, 54, 16, IDCANCEL, kButtonClass, L"Cancel");

    PromptState state{&initial, {}};
    const INT_PTR result = ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), t.get(), owner, prompt_procedure,
                                                     reinterpret_cast<LPARAM>(&state));
    if (result != IDOK) return std::nullopt;
    return state.answer;
}

}  // namespace cq::platform::win
