#include "api/upi_handlers.hpp"

#include <stdexcept>

#include "books/books_index.hpp"
#include "gst_engine/upi.hpp"

namespace cq {

namespace {

constexpr std::string_view kPrefix = "/api/documents/";
constexpr std::string_view kSuffix = "/upi-qr.svg";

std::string_view document_id(std::string_view path) {
    if (!path.starts_with(kPrefix) || !path.ends_with(kSuffix)) return {};
    path.remove_prefix(kPrefix.size());
    path.remove_suffix(kSuffix.size());
    return path;
}

// The company that issued a document: its own when it names one, else the active one.
const Profile* issuing_company(const AppData& d, const Document& doc) {
    if (doc.company_id.empty() || doc.company_id == d.profile.id) return &d.profile;
    for (const Profile& c : d.companies)
        if (c.id == doc.company_id) return &c;
    return nullptr;
}

}  // namespace

Response handle_document_upi_qr(AppState& state, const Request& req) {
    const std::string_view id = document_id(req.path);
    const std::string uri = state.store.read_indexed<BooksIndex>([&](const AppData& d, const BooksIndex& books) {
        for (const Document& doc : d.documents) {
            if (doc.id != id) continue;
            if (!offers_upi_payment(doc))
                throw Failure(FailureKind::not_found, "No UPI payment is asked for this document");
            const Profile* company = issuing_company(d, doc);
            if (company == nullptr) throw Failure(FailureKind::not_found, "Company not found");
            if (company->upi_id.empty()) throw Failure(FailureKind::not_found, "The company has no UPI id");
            // A bill asks for its balance after receipts and notes.
            const BillFigures* figures = books.figures(doc.id);
            std::optional<std::string> link =
                figures ? upi_payment_uri(*company, doc, figures->balance()) : upi_payment_uri(*company, doc);
            if (!link) throw Failure(FailureKind::not_found, "Nothing is due on this document");
            return std::move(*link);
        }
        throw Failure(FailureKind::not_found, "Document not found");
    });
    try {
        return Response::drawn_image("image/svg+xml", qr_svg(uri));
    } catch (const std::length_error&) {
        throw Failure(FailureKind::refused, "The payment link is too long for a QR code");
    }
}

}  // namespace cq
