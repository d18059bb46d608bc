// Small JSON fixtures for store tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace cq::test {

inline const char* kProfileJson =
    R"({"id":"comp-1","company_name":"Acme","gstin":"27AAAAA0000A1Z5","pan":"","business_address":"",)"
    R"("state_name":"Maharashtra","state_code":"27","company_phone":"","company_email":"","bank_name":"",)"
    R"("bank_account_no":"","bank_ifsc":"","bank_branch":"","upi_id":"","invoice_prefix":"INV-",)"
    R"("default_terms":"","default_notes":""})";

inline const char* kProductJson = R"({"id":"prod-9","name":"Pen","sku":"P1","hsn_sac":"9608","uom":"PCS","price":250,)"
                                  R"("tax_rate":18,"description":""})";

inline const char* kItemJson = R"({"id":"item-1","description":"Pen","hsn_sac":"9608","qty":2,"uom":"PCS","price":10,)"
                               R"("discount":0,"discount_type":"flat","tax_rate":18,"taxable_value":20,"total":23.6})";

// A document with every required key; `extra` is spliced in before the items.
inline std::string document_json(const std::string& omit = "", const std::string& id = "doc-77") {
    std::string keys[][2] = {{"id", "\"" + id + "\""},
                             {"doc_type", "\"sale_invoice\""},
                             {"invoice_number", "\"INV-0001\""},
                             {"date", "\"2026-03-05\""},
                             {"due_date", "\"\""},
                             {"customer_name", "\"Ravi\""},
                             {"customer_address", "\"\""},
                             {"customer_phone", "\"\""},
                             {"customer_gstin", "\"\""},
                             {"customer_state", "\"\""},
                             {"customer_state_code", "\"27\""},
                             {"place_of_supply", "\"Maharashtra ( 27 )\""},
                             {"reverse_charge", "false"},
                             {"delivery_mode", "\"\""},
                             {"dispatch_through", "\"\""},
                             {"transport_id", "\"\""},
                             {"vehicle_no", "\"\""},
                             {"trans_doc_no", "\"\""},
                             {"trans_doc_date", "\"\""},
                             {"distance_km", "0"},
                             {"bank_details", "\"\""},
                             {"terms_conditions", "\"\""},
                             {"notes", "\"\""},
                             {"payment_type", "\"\""},
                             {"payment_received", "0"},
                             {"status", "\"Issued\""},
                             {"items", std::string("[") + kItemJson + "]"},
                             {"total_taxable", "20"},
                             {"total_cgst", "1.8"},
                             {"total_sgst", "1.8"},
                             {"total_igst", "0"},
                             {"total_tax", "3.6"},
                             {"round_off", "0.4"},
                             {"grand_total", "24"},
                             {"amount_in_words", "\"Twenty Four Rupees Only\""},
                             {"created_at", "\"\""},
                             {"updated_at", "\"\""}};
    std::string out = "{";
    for (auto& kv : keys) {
        if (kv[0] == omit) continue;
        if (out.size() > 1) out += ",";
        out += "\"" + kv[0] + "\":" + kv[1];
    }
    return out + "}";
}

// A store text with the given document list and counter.
inline std::string store_json(const std::string& documents = "[]", const std::string& counter = "1",
                              const std::string& customers = "[]") {
    return std::string(R"({"profile":)") + kProfileJson + R"(,"customers":)" + customers +
           R"(,"suppliers":[],"products":[],"transporters":[],"documents":)" + documents + R"(,"next_invoice_num":)" +
           counter + "}";
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("cq-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace cq::test
