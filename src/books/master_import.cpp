#include "books/master_import.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "books/stock_book.hpp"
#include "gst_engine/amount_limits.hpp"
#include "gst_engine/document_checks.hpp"
#include "gst_engine/gst_rates.hpp"
#include "gst_engine/gstin.hpp"
#include "gst_engine/states.hpp"
#include "gst_engine/tax.hpp"
#include "gst_engine/uqc.hpp"
#include "store/clock.hpp"
#include "store/company_scope.hpp"
#include "store/record_edits.hpp"
#include "store/record_ids.hpp"
#include "store/restore_undo.hpp"

namespace cq {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw Failure(FailureKind::refused, message); }

std::string trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    // A no-break space (U+00A0) left at either end by a copy from a page.
    while (s.starts_with("\xC2\xA0")) s.remove_prefix(2);
    while (s.ends_with("\xC2\xA0")) s.remove_suffix(2);
    return std::string(s);
}

// Names compared as the user sees them: case and runs of blanks folded.
std::string name_key(std::string_view name) {
    std::string out;
    for (char c : trimmed(name)) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isspace(u)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += static_cast<char>(std::tolower(u));
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A number as a sheet holds it: digits with a point, a sign, Indian or
// Western thousands separators, a rupee sign or "Rs", a trailing "%" on a
// rate. nullopt for anything else.
std::optional<double> sheet_number(std::string text, bool percent) {
    std::string digits;
    std::string_view t = text;
    if (t.starts_with("\xE2\x82\xB9")) t.remove_prefix(3);  // ₹
    else if (t.starts_with("Rs.") || t.starts_with("rs.")) t.remove_prefix(3);
    else if (t.starts_with("Rs") || t.starts_with("rs")) t.remove_prefix(2);
    if (percent && t.ends_with("%")) t.remove_suffix(1);
    for (char c : t) {
        if (c == ',' || c == ' ') continue;
        digits += c;
    }
    if (digits.empty()) return std::nullopt;
    if (digits.front() == '+') digits.erase(0, 1);
    double value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string money_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The cells of one row by field key, as the match gives them.
struct RowCells {
    const std::vector<std::string>* cells;
    const std::vector<std::string>* fields;
    // The trimmed cell of the column filling `key`; nullopt when no column
    // fills it, "" when the cell is blank.
    std::optional<std::string> get(std::string_view key) const {
        for (std::size_t i = 0; i < fields->size(); ++i)
            if ((*fields)[i] == key) return i < cells->size() ? trimmed((*cells)[i]) : std::string{};
        return std::nullopt;
    }
    // Filled: a column fills it and the cell is not blank.
    std::optional<std::string> filled(std::string_view key) const {
        auto v = get(key);
        if (v && v->empty()) return std::nullopt;
        return v;
    }
};

struct RowReader {
    MasterKind kind;
    const RowCells& cells;
    ImportRow& row;

    std::string heading(std::string_view key) const {
        const MasterColumn* c = column_with_key(kind, key);
        return c ? std::string(c->heading) : std::string(key);
    }
    // The number of a filled cell; a problem and nullopt when it is not one.
    std::optional<double> number(std::string_view key) {
        const auto text = cells.filled(key);
        if (!text) return std::nullopt;
        const MasterColumn* c = column_with_key(kind, key);
        const bool percent = c && c->value == MasterValue::rate;
        const auto v = sheet_number(*text, percent);
        if (!v) row.problems.push_back(heading(key) + " \"" + *text + "\" is not a number");
        return v;
    }
};

struct StoredIndex {
    std::unordered_map<std::string, const void*> by_name, by_gstin, by_barcode;
};

template <class R>
std::string id_of(const void* p) {
    return static_cast<const R*>(p)->id;
}

// The party of a row, over `base` (a new record's defaults, or the stored
// record the row updates): every filled cell taken.
void read_party(RowReader& in, Party& p) {
    const RowCells& c = in.cells;
    ImportRow& row = in.row;
    if (auto v = c.filled("name")) p.name = *v;
    if (auto v = c.filled("gstin")) p.gstin = trimmed_upper(*v);
    if (auto v = c.filled("pan")) p.pan = trimmed_upper(*v);
    if (auto v = c.filled("phone")) p.phone = *v;
    if (auto v = c.filled("email")) p.email = *v;
    if (auto v = c.filled("address")) p.address = *v;
    if (auto v = c.filled("city")) p.city = *v;
    // The PIN rule's one home (gst_engine/address) speaks through party_problem below.
    if (auto v = c.filled("pin_code")) p.pin_code = *v;
    if (auto v = in.number("credit_days")) {
        p.credit_days = *v;
        if (*v < 0 || *v > 3650 || std::floor(*v) != *v)
            row.problems.push_back("Credit Days \"" + *c.filled("credit_days") +
                                   "\" is not a whole number of days up to 3650");
    }
    if (auto v = in.number("opening_balance")) p.opening_balance = *v;

    if (c.filled("gstin"))
        if (auto problem = gstin_problem(p.gstin)) row.problems.push_back(*problem);
    const std::string gstin_state = is_valid_gstin(p.gstin) ? gstin_state_code(p.gstin) : std::string{};
    if (auto v = c.filled("state")) {
        if (auto state = find_state(*v)) {
            p.state_name = state_entry(*state);
            p.state_code = std::string(state->code);
            if (!gstin_state.empty() && gstin_state != state->code)
                row.problems.push_back("State " + p.state_name + " disagrees with the GSTIN, whose state code is " +
                                       gstin_state);
        } else {
            row.problems.push_back("State \"" + *v + "\" is not a state or union territory of the list");
        }
    } else if (!gstin_state.empty() && (p.state_name.empty() || state_code_of(p.state_name) != gstin_state)) {
        for (const IndianState& s : indian_states())
            if (s.code == gstin_state) {
                p.state_name = state_entry(s);
                p.state_code = std::string(s.code);
                row.notes.push_back("State taken from the GSTIN: " + p.state_name);
            }
    }
    if (p.name.empty()) row.problems.push_back("Name is empty");
    if (auto problem = party_problem(p)) row.problems.push_back(*problem);
    if (auto problem = party_amount_problem(p)) row.problems.push_back(*problem);
}

void read_product(RowReader& in, Product& p, bool stored) {
    const RowCells& c = in.cells;
    ImportRow& row = in.row;
    if (auto v = c.filled("name")) p.name = *v;
    if (auto v = c.filled("sku")) p.sku = *v;
    if (auto v = c.filled("barcode")) p.barcode = *v;
    if (auto v = c.filled("hsn_sac")) p.hsn_sac = trimmed_upper(*v);
    if (auto v = c.filled("description")) p.description = *v;
    if (auto v = c.filled("item_type")) {
        const std::string t = name_key(*v);
        if (t == "goods" || t == "good" || t == "product") p.item_type = "goods";
        else if (t == "service" || t == "services") p.item_type = "service";
        else row.problems.push_back("Type \"" + *v + "\" is neither goods nor service");
    }
    if (auto v = c.filled("uom")) {
        const std::string_view code = uqc_of(*v);
        if (code == kOtherUqc && trimmed_upper(*v) != kOtherUqc)
            row.problems.push_back("Unit \"" + *v + "\" is not a GST unit (UQC)");
        else p.uom = std::string(code);
    } else if (!stored) {
        p.uom = p.item_type == "service" ? std::string(kServiceUqc) : "PCS";
    }
    if (auto v = in.number("price")) p.price = *v;
    const auto purchase = in.number("purchase_price");
    if (purchase) p.purchase_price = *purchase;
    if (auto v = in.number("mrp")) p.mrp = *v;
    if (auto v = in.number("wholesale_price")) p.wholesale_price = *v;
    if (auto v = in.number("tax_rate")) {
        p.tax_rate = *v;
        if (!is_gst_rate(*v)) row.problems.push_back("GST Rate " + *c.filled("tax_rate") + " is not a GST rate");
    }
    if (auto v = in.number("cess_rate")) p.cess_rate = *v;
    if (auto v = in.number("cess_per_unit")) p.cess_per_unit = *v;
    if (auto v = in.number("low_stock_threshold")) p.low_stock_threshold = *v;

    const auto stock = in.number("opening_stock");
    const auto value = in.number("opening_stock_value");
    if (stored) {
        if ((stock && *stock != 0) || (value && *value != 0))
            row.notes.push_back("Opening stock left as it is: the product is already kept");
    } else {
        row.opening_stock = stock.value_or(0);
        if (row.opening_stock < 0) row.problems.push_back("Opening Stock must not be negative");
        if (row.opening_stock != 0 && p.item_type == "service")
            row.problems.push_back("Opening Stock on a service, which holds no stock");
        if (value && *value != 0) {
            if (row.opening_stock <= 0) {
                row.problems.push_back("Opening Stock Value without an Opening Stock");
            } else if (!purchase) {
                // The value gives the cost each unit starts from.
                p.purchase_price = round_paise(*value / row.opening_stock);
            } else if (std::fabs(round_paise(row.opening_stock * *purchase) - *value) > 1.0) {
                row.problems.push_back("Opening Stock Value " + money_text(*value) +
                                       " is not Opening Stock x Purchase Price (" +
                                       money_text(round_paise(row.opening_stock * *purchase)) + ")");
            }
        }
        p.current_stock = row.opening_stock;
        if (auto problem = opening_stock_problem(p)) row.problems.push_back(*problem);
    }
    if (p.name.empty()) row.problems.push_back("Name is empty");
    if (auto problem = product_problem(p)) row.problems.push_back(*problem);
    if (auto problem = product_amount_problem(p)) row.problems.push_back(*problem);
}

// The column match: by heading, then the user's changes.
void match_columns(ImportPreview& out, const ImportOptions& options) {
    out.fields.assign(out.headings.size(), std::string{});
    for (std::size_t i = 0; i < out.headings.size(); ++i) {
        const MasterColumn* c = column_for_heading(options.kind, out.headings[i]);
        if (c == nullptr) continue;
        // A second column of the same field is left for the user to place.
        if (std::find(out.fields.begin(), out.fields.end(), c->key) == out.fields.end()) out.fields[i] = c->key;
    }
    for (const auto& [index, key] : options.columns) {
        if (index >= out.fields.size()) {
            out.field_problems.push_back("The sheet has no column " + std::to_string(index + 1));
            continue;
        }
        if (!key.empty() && column_with_key(options.kind, key) == nullptr) {
            out.field_problems.push_back("No field is called " + key);
            continue;
        }
        out.fields[index] = key;
    }
    for (const MasterColumn& c : master_columns(options.kind)) {
        const auto n = std::count(out.fields.begin(), out.fields.end(), c.key);
        if (n > 1)
            out.field_problems.push_back(std::string(c.heading) + " is filled by " + std::to_string(n) + " columns");
        if (n == 0 && c.required) out.field_problems.push_back("No column fills " + std::string(c.heading));
    }
}

template <class R>
void index_stored(const std::vector<R>& list, StoredIndex& index, bool products) {
    for (const R& r : list) {
        index.by_name.emplace(name_key(r.name), &r);
        if constexpr (std::is_same_v<R, Party>) {
            if (!r.gstin.empty()) index.by_gstin.emplace(trimmed_upper(r.gstin), &r);
        } else {
            if (products && !r.barcode.empty()) index.by_barcode.emplace(trimmed(r.barcode), &r);
        }
    }
}

template <class R>
const R* stored_match(const std::unordered_map<std::string, const void*>& map, const std::string& key) {
    if (key.empty()) return nullptr;
    auto it = map.find(key);
    return it == map.end() ? nullptr : static_cast<const R*>(it->second);
}

// Which stored record a row names, by GSTIN or barcode first, then by name.
// Two different records named at once is a problem.
template <class R>
const R* find_duplicate(const StoredIndex& index, const RowCells& cells, ImportRow& row) {
    struct By {
        const char* what;
        const R* r;
    };
    std::vector<By> found;
    if constexpr (std::is_same_v<R, Party>) {
        if (auto g = cells.filled("gstin"))
            found.push_back({"GSTIN", stored_match<R>(index.by_gstin, trimmed_upper(*g))});
    } else {
        if (auto b = cells.filled("barcode")) found.push_back({"barcode", stored_match<R>(index.by_barcode, *b)});
    }
    if (auto n = cells.filled("name")) found.push_back({"name", stored_match<R>(index.by_name, name_key(*n))});
    const R* hit = nullptr;
    for (const By& b : found) {
        if (b.r == nullptr) continue;
        if (hit == nullptr) {
            hit = b.r;
            row.duplicate_by = b.what;
        } else if (hit != b.r) {
            row.problems.push_back("Names two stored records: \"" + hit->name + "\" by " + row.duplicate_by +
                                   " and \"" + b.r->name + "\" by " + b.what);
            return nullptr;
        }
    }
    if (hit != nullptr) row.duplicate_of = hit->id;
    return hit;
}

// Rows naming the same record as an earlier row (by name, GSTIN or barcode):
// which of them would the books keep?
void mark_repeats(ImportPreview& out) {
    std::unordered_map<std::string, std::size_t> names, gstins, barcodes;
    const auto check = [](std::unordered_map<std::string, std::size_t>& seen, const std::string& key, const char* what,
                          ImportRow& row) {
        if (key.empty()) return;
        auto [it, fresh] = seen.emplace(key, row.line);
        if (!fresh)
            row.problems.push_back(std::string("Same ") + what + " as row " + std::to_string(it->second) +
                                   " of the sheet");
    };
    const bool products = out.kind == MasterKind::products;
    for (ImportRow& row : out.rows) {
        // A skipped row names a stored record and changes nothing.
        if (row.action == RowAction::skip) continue;
        check(names, name_key(products ? row.product.name : row.party.name), "name", row);
        if (products) check(barcodes, trimmed(row.product.barcode), "barcode", row);
        else check(gstins, trimmed_upper(row.party.gstin), "GSTIN", row);
    }
}

}  // namespace

std::string_view row_action_name(RowAction action) {
    switch (action) {
        case RowAction::add: return "add";
        case RowAction::update: return "update";
        case RowAction::skip: return "skip";
        case RowAction::leave_out: return "leave_out";
        case RowAction::invalid: return "invalid";
    }
    return "invalid";
}

ImportPreview preview_import(const AppData& data, const Sheet& sheet, const ImportOptions& options) {
    ImportPreview out;
    out.kind = options.kind;
    if (sheet.rows.empty()) {
        out.field_problems.push_back("The sheet is empty: its first row must hold the headings");
        return out;
    }
    for (const std::string& h : sheet.rows.front()) out.headings.push_back(trimmed(h));
    match_columns(out, options);
    const bool products = options.kind == MasterKind::products;
    const std::vector<Party>& parties = options.kind == MasterKind::customers ? data.customers : data.suppliers;
    StoredIndex index;
    if (products) index_stored(data.products, index, true);
    else index_stored(parties, index, false);

    for (std::size_t r = 1; r < sheet.rows.size(); ++r) {
        const std::vector<std::string>& cells = sheet.rows[r];
        if (std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return trimmed(c).empty(); })) continue;
        ImportRow row;
        row.line = r + 1;
        const RowCells rc{&cells, &out.fields};
        RowReader reader{options.kind, rc, row};
        const bool update = options.duplicates == DuplicateRule::update;
        if (products) {
            const Product* stored = find_duplicate<Product>(index, rc, row);
            row.product = stored && update ? *stored : record_defaults<Product>();
            if (!stored || update) read_product(reader, row.product, stored != nullptr);
            else row.product = *stored;
        } else {
            const Party* stored = find_duplicate<Party>(index, rc, row);
            row.party = stored && update ? *stored : record_defaults<Party>();
            if (!stored || update) read_party(reader, row.party);
            else row.party = *stored;
        }
        if (!row.duplicate_of.empty()) row.action = update ? RowAction::update : RowAction::skip;
        out.rows.push_back(std::move(row));
    }
    mark_repeats(out);
    for (ImportRow& row : out.rows) {
        if (row.problems.empty()) {
            if (row.action == RowAction::add) ++out.to_add;
            else if (row.action == RowAction::update) ++out.to_update;
            else ++out.to_skip;
            continue;
        }
        ++out.with_problems;
        row.action = options.leave_out_invalid ? RowAction::leave_out : RowAction::invalid;
        if (options.leave_out_invalid) ++out.left_out;
    }
    return out;
}

ImportDone import_masters(Store& store, const Sheet& sheet, const ImportOptions& options) {
    ImportDone done;
    const bool changed = store.write_tracked([&](DocumentWrite& write) {
        ImportPreview preview = preview_import(write.data(), sheet, options);
        if (!preview.field_problems.empty()) refuse(preview.field_problems.front() + ": nothing was imported");
        for (const ImportRow& row : preview.rows)
            if (row.action == RowAction::invalid)
                refuse("Row " + std::to_string(row.line) + ": " + row.problems.front() + " (" +
                       std::to_string(preview.with_problems) +
                       (preview.with_problems == 1 ? " row has" : " rows have") + " problems): nothing was imported");
        done.skipped = preview.to_skip;
        done.left_out = preview.left_out;
        if (preview.to_add + preview.to_update == 0) return false;

        std::optional<std::string> kept;
        try {
            kept = keep_restore_undo(store.file(),
                                     to_json(write.data(), {.indent = true, .secrets = SecretMode::omit_value}),
                                     std::chrono::system_clock::now(), UndoKind::import);
        } catch (const JsonError&) {
            kept.reset();
        }
        if (!kept)
            refuse(
                "The data could not be kept in the backups folder first, so the import could not be undone; "
                "nothing was imported");
        done.undo_backup = *kept;

        if (options.kind == MasterKind::products) {
            const std::string active(active_company(write.data()));
            const std::string when = local_minute_now();
            std::vector<Product>& list = write.part(&AppData::products);
            std::unordered_map<std::string, std::size_t> at;
            for (std::size_t i = 0; i < list.size(); ++i) at.emplace(list[i].id, i);
            std::vector<StockAdjustment> ledger;
            for (ImportRow& row : preview.rows) {
                if (row.action == RowAction::update) {
                    Product p = std::move(row.product);
                    p.synced = false;
                    list[at.at(p.id)] = std::move(p);
                    ++done.updated;
                } else if (row.action == RowAction::add) {
                    Product p = std::move(row.product);
                    p.id = new_id(kProductIdPrefix);
                    p.synced = false;
                    fill_owner(p, write.data());
                    p.current_stock = 0;
                    p.company_stock.clear();
                    if (row.opening_stock != 0)
                        ledger.push_back(move_stock(p, active, row.opening_stock, "Opening stock", when, active));
                    list.push_back(std::move(p));
                    ++done.added;
                }
            }
            std::reverse(ledger.begin(), ledger.end());  // the ledger is newest first
            if (!ledger.empty()) write.add_to_ledger(std::move(ledger));
        } else {
            const bool customers = options.kind == MasterKind::customers;
            std::vector<Party>& list = write.part(customers ? &AppData::customers : &AppData::suppliers);
            std::unordered_map<std::string, std::size_t> at;
            for (std::size_t i = 0; i < list.size(); ++i) at.emplace(list[i].id, i);
            for (ImportRow& row : preview.rows) {
                if (row.action == RowAction::update) {
                    Party p = std::move(row.party);
                    p.synced = false;
                    list[at.at(p.id)] = std::move(p);
                    ++done.updated;
                } else if (row.action == RowAction::add) {
                    Party p = std::move(row.party);
                    p.id = new_id(customers ? kCustomerIdPrefix : kSupplierIdPrefix);
                    p.synced = false;
                    fill_owner(p, write.data());
                    list.push_back(std::move(p));
                    ++done.added;
                }
            }
        }
        return true;
    });
    if (changed) (void)store.save();  // the outcome is in the save status
    return done;
}

}  // namespace cq
