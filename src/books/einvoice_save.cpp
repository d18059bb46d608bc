#include "books/einvoice_save.hpp"

#include <nlohmann/json.hpp>

#include "books/revisions.hpp"
#include "gst_engine/einvoice_rules.hpp"
#include "gst_engine/gstin.hpp"
#include "store/clock.hpp"
#include "store/company_scope.hpp"
#include "store/document_write.hpp"

namespace cq {
namespace {

using Json = nlohmann::json;

[[noreturn]] void refuse(const std::string& message) { throw Failure(FailureKind::refused, message); }

// Base64url (with or without padding) as bytes; nullopt for another alphabet.
std::optional<std::string> base64url_decode(std::string_view text) {
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '-' || c == '+') v = 62;
        else if (c == '_' || c == '/') v = 63;
        else if (c == '=') break;
        else return std::nullopt;
        value = (value << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

// The claims of a JWT's payload (header.payload.signature), or nullopt when
// the text is not three base64url parts with a JSON header and payload.
std::optional<Json> jwt_claims(std::string_view token) {
    const std::size_t a = token.find('.'), b = a == std::string_view::npos ? a : token.find('.', a + 1);
    if (b == std::string_view::npos || token.find('.', b + 1) != std::string_view::npos || b + 1 >= token.size())
        return std::nullopt;
    const auto header = base64url_decode(token.substr(0, a));
    const auto payload = base64url_decode(token.substr(a + 1, b - a - 1));
    if (!header || !payload || !base64url_decode(token.substr(b + 1))) return std::nullopt;
    const Json h = Json::parse(*header, nullptr, false), p = Json::parse(*payload, nullptr, false);
    if (!h.is_object() || !h.contains("alg") || !p.is_object()) return std::nullopt;
    return p;
}

std::string text_of(const Json& entry, const char* key) {
    if (!entry.contains(key) || entry[key].is_null()) return {};
    if (entry[key].is_string()) return entry[key].get<std::string>();
    if (entry[key].is_number_integer()) return std::to_string(entry[key].get<long long>());
    return entry[key].dump();
}

bool is_irn(std::string_view irn) {
    if (irn.size() != 64) return false;
    for (char c : irn)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// "dd/mm/yyyy" as "YYYY-MM-DD".
std::string iso_of(std::string_view dmy) {
    if (dmy.size() != 10 || dmy[2] != '/' || dmy[5] != '/') return {};
    return std::string(dmy.substr(6, 4)) + "-" + std::string(dmy.substr(3, 2)) + "-" + std::string(dmy.substr(0, 2));
}

// The entries of the answer, each an object.
void collect(const Json& answer, std::vector<Json>& out) {
    if (answer.is_array()) {
        for (const Json& e : answer) collect(e, out);
    } else if (answer.is_object() && answer.contains("Data") && !answer.contains("Irn")) {
        const Json& data = answer["Data"];
        collect(data.is_string() ? Json::parse(data.get<std::string>(), nullptr, false) : data, out);
    } else {
        out.push_back(answer);
    }
}

// What the signed QR code names: the seller, the document and the IRN.
struct QrNames {
    std::string seller, doc_type, number, date, irn;
};

std::optional<QrNames> qr_names(std::string_view signed_qr) {
    const auto claims = jwt_claims(signed_qr);
    if (!claims || !claims->contains("data")) return std::nullopt;
    Json data = (*claims)["data"];
    if (data.is_string()) data = Json::parse(data.get<std::string>(), nullptr, false);
    if (!data.is_object()) return std::nullopt;
    return QrNames{text_of(data, "SellerGstin"), text_of(data, "DocTyp"), text_of(data, "DocNo"),
                   iso_of(text_of(data, "DocDt")), text_of(data, "Irn")};
}

// Stores one entry with its document; answers the problem, or "".
std::string store_entry(DocumentWrite& write, const Json& entry, IrnImported& result, const std::string& now) {
    const std::string irn = text_of(entry, "Irn"), ack_no = text_of(entry, "AckNo"), ack_dt = text_of(entry, "AckDt"),
                      qr = text_of(entry, "SignedQRCode");
    result.irn = irn;
    if (!is_irn(irn)) return "The entry has no IRN of 64 hexadecimal characters";
    if (ack_no.empty() || ack_no.find_first_not_of("0123456789") != std::string::npos)
        return "The entry has no acknowledgement number";
    if (!is_ack_date(ack_dt)) return "The entry has no acknowledgement date of the form YYYY-MM-DD HH:MM:SS";
    const auto names = qr_names(qr);
    if (!names) return "The signed QR code is not a signed token naming a document";
    if (names->irn != irn) return "The signed QR code names another IRN";
    const AppData& data = write.data();
    const Profile& company = company_profile(data, active_company(data));
    if (names->seller != company.gstin) return "It is for GSTIN " + names->seller + ", not the active company's";
    for (const Document& doc : data.documents) {
        if (!of_active_company(doc, data) || doc.invoice_number != names->number || doc.date != names->date ||
            einvoice_doc_type(doc) != names->doc_type)
            continue;
        result.doc_id = doc.id;
        result.number = doc.invoice_number;
        if (doc.einvoice.status == kIrnActive && !doc.einvoice.irn.empty() && doc.einvoice.irn != irn)
            return "The document already has IRN " + doc.einvoice.irn;
        Document changed = doc;
        Einvoice& e = changed.einvoice;
        e = record_defaults<Einvoice>();
        e.irn = irn;
        e.ack_no = ack_no;
        e.ack_date = ack_dt;
        e.signed_qr = qr;
        e.status = std::string(kIrnActive);
        e.ewb_no = text_of(entry, "EwbNo");
        e.ewb_date = text_of(entry, "EwbDt");
        e.ewb_valid_until = text_of(entry, "EwbValidTill");
        if (!e.ewb_no.empty() && changed.eway_bill.number.empty()) {
            changed.eway_bill.number = e.ewb_no;
            changed.eway_bill.date = e.ewb_date.substr(0, 16);
            changed.eway_bill.valid_until = e.ewb_valid_until.substr(0, 16);
        }
        changed.revision = next_revision(&doc.revision);  // a copy opened before is now stale
        changed.updated_at = now;
        changed.synced = false;
        write.put(changed);
        return {};
    }
    return "No " + names->doc_type + " " + names->number + " of " + names->date + " in the active company";
}

}  // namespace

std::vector<IrnImported> import_einvoice_answer(Store& store, std::string_view answer_text) {
    const Json answer = Json::parse(answer_text, nullptr, false);
    if (answer.is_discarded()) refuse("The portal's answer is not JSON");
    std::vector<Json> entries;
    collect(answer, entries);
    if (entries.empty()) refuse("The portal's answer holds no entries");
    const std::string now = rfc3339_utc_now();
    std::vector<IrnImported> results(entries.size());
    bool stored = false;
    store.write_tracked([&](DocumentWrite& write) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            results[i].problem =
                entries[i].is_object() ? store_entry(write, entries[i], results[i], now) : "An entry is not an object";
            stored = stored || results[i].problem.empty();
        }
    });
    if (stored) (void)store.save();
    return results;
}

Document cancel_irn(Store& store, std::string_view id, std::string_view reason_code, std::string_view remarks,
                    std::string_view now_local) {
    if (!is_irn_cancel_reason(reason_code))
        refuse("The reason must be 1 (duplicate), 2 (data entry mistake), 3 (order cancelled) or 4 (others)");
    if (!is_einvoice_text(remarks) || remarks.size() > 100)
        refuse("The remarks may have at most 100 characters and no \" or \\");
    const std::string now = rfc3339_utc_now();
    Document saved = store.write_tracked([&](DocumentWrite& write) {
        const Document* stored = write.find(id);
        if (stored == nullptr) throw Failure(FailureKind::not_found, "Document not found");
        if (stored->einvoice.irn.empty() || stored->einvoice.status != kIrnActive)
            refuse("The document has no IRN that stands");
        if (!within_cancel_window(stored->einvoice.ack_date, now_local))
            throw Failure(FailureKind::conflict,
                          "An IRN can be cancelled only within 24 hours of its acknowledgement: issue a credit or "
                          "debit note to correct the invoice");
        Document doc = *stored;
        doc.einvoice.status = std::string(kIrnCancelled);
        doc.einvoice.cancelled_at = std::string(now_local);
        doc.einvoice.cancel_reason = std::string(reason_code);
        doc.einvoice.cancel_remarks = std::string(remarks);
        doc.revision = next_revision(&stored->revision);
        doc.updated_at = now;
        doc.synced = false;
        write.put(doc);
        return doc;
    });
    (void)store.save();
    return saved;
}

}  // namespace cq
