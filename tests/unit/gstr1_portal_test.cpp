#include <gtest/gtest.h>

#include <regex>

#include <nlohmann/json.hpp>

#include "reports/gstr1_portal.hpp"
#include "unit/gstr1_fixture.hpp"

namespace cq {
namespace {

using Json = nlohmann::json;

class PortalFile : public ::testing::Test {
protected:
    Gstr1Report report = build_gstr1(test::fixture_store(), "2025-07-01", "2025-07-31");
    Json j = Json::parse(gstr1_portal_json(report, "072025"));

    static const Json& by(const Json& list, const char* key, const std::string& value) {
        for (const Json& e : list)
            if (e.at(key) == value) return e;
        ADD_FAILURE() << "no entry with " << key << " = " << value;
        static const Json none = Json::object();
        return none;
    }
};

Json without_items(Json entry) {
    entry.erase("itms");
    return entry;
}

// Walks every value of the file: dates, places and amounts in the portal's forms.
void check_formats(const Json& node, const std::string& key) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) check_formats(it.value(), it.key());
    } else if (node.is_array()) {
        for (const Json& e : node) check_formats(e, key);
    } else if (key == "idt" || key == "nt_dt") {
        EXPECT_TRUE(std::regex_match(node.get<std::string>(), std::regex(R"(\d\d-\d\d-\d{4})"))) << node;
    } else if (key == "pos") {
        EXPECT_TRUE(std::regex_match(node.get<std::string>(), std::regex(R"(\d\d)"))) << node;
    } else if (key == "val" || key == "txval" || key == "iamt" || key == "camt" || key == "samt" || key == "csamt") {
        ASSERT_TRUE(node.is_number()) << key;
        const double v = node.get<double>();
        EXPECT_DOUBLE_EQ(v, std::round(v * 100) / 100) << key << " " << v;
    }
}

TEST_F(PortalFile, HeaderSectionsAndFormats) {
    EXPECT_EQ(j["gstin"], "27AAPFU0939F1ZV");
    EXPECT_EQ(j["fp"], "072025");
    for (const char* section : {"b2b", "b2cl", "b2cs", "nil", "cdnr", "cdnur", "hsn", "doc_issue"})
        EXPECT_TRUE(j.contains(section)) << section;
    check_formats(j, "");
    EXPECT_EQ(gstr1_portal_file_name(report, "072025"), "GSTR1_27AAPFU0939F1ZV_072025.json");
}

TEST_F(PortalFile, EmptySectionsAreLeftOut) {
    const Json empty =
        Json::parse(gstr1_portal_json(build_gstr1(test::fixture_store(), "2030-01-01", "2030-01-31"), "012030"));
    EXPECT_EQ(empty, (Json{{"gstin", "27AAPFU0939F1ZV"}, {"fp", "012030"}}));
}

TEST_F(PortalFile, B2bGroupedByBuyerWithRateRows) {
    ASSERT_EQ(j["b2b"].size(), 3u);  // three buyers, four invoices
    const Json& ka = by(j["b2b"], "ctin", test::kBuyerKarnataka);
    ASSERT_EQ(ka["inv"].size(), 2u);
    const Json& inv1 = ka["inv"][0];
    EXPECT_EQ(without_items(inv1),
              Json::parse(R"({"inum":"INV-001","idt":"02-07-2025","val":5730,"pos":"29","rchrg":"N","inv_typ":"R"})"));
    EXPECT_EQ(inv1["itms"], Json::parse(R"([
        {"num":1,"itm_det":{"rt":5,"txval":400,"iamt":20,"csamt":0}},
        {"num":2,"itm_det":{"rt":18,"txval":4500,"iamt":810,"csamt":0}}])"));
    // Within the state: central and state tax, no integrated tax; reverse charge.
    const Json& inv2 = ka["inv"][1];
    EXPECT_EQ(inv2["pos"], "27");
    EXPECT_EQ(inv2["rchrg"], "Y");
    EXPECT_EQ(inv2["itms"][0]["itm_det"], Json::parse(R"({"rt":18,"txval":200,"camt":18,"samt":18,"csamt":0})"));
}

TEST_F(PortalFile, B2clAndB2cs) {
    ASSERT_EQ(j["b2cl"].size(), 1u);
    EXPECT_EQ(j["b2cl"][0]["pos"], "24");
    const Json& inv = j["b2cl"][0]["inv"][0];
    EXPECT_EQ(inv["inum"], "INV-004");
    EXPECT_EQ(inv["val"], 150000);
    EXPECT_FALSE(inv.contains("rchrg"));
    EXPECT_EQ(inv["itms"][0]["itm_det"]["txval"], 127118.64);
    EXPECT_EQ(inv["itms"][0]["itm_det"]["iamt"], 22881.36);

    EXPECT_EQ(j["b2cs"], Json::parse(R"([
        {"sply_ty":"INTRA","rt":5,"typ":"OE","pos":"27","txval":200,"camt":5,"samt":5,"csamt":0},
        {"sply_ty":"INTRA","rt":18,"typ":"OE","pos":"27","txval":1700,"camt":153,"samt":153,"csamt":0}])"));
}

TEST_F(PortalFile, NotesCarryTheirTypeWithAmountsAsOnTheNote) {
    ASSERT_EQ(j["cdnr"].size(), 2u);
    const Json& local = by(j["cdnr"], "ctin", test::buyer_maharashtra());
    ASSERT_EQ(local["nt"].size(), 2u);
    const Json& dn = local["nt"][0];
    EXPECT_EQ(without_items(dn), Json::parse(R"({"ntty":"D","nt_num":"DN-001","nt_dt":"11-07-2025","val":70,
        "pos":"27","rchrg":"N","inv_typ":"R"})"));
    EXPECT_EQ(dn["itms"][0]["itm_det"], Json::parse(R"({"rt":40,"txval":50,"camt":10,"samt":10,"csamt":0})"));
    EXPECT_EQ(local["nt"][1]["ntty"], "C");
    const Json& cn = by(j["cdnr"], "ctin", test::kBuyerKarnataka)["nt"][0];
    EXPECT_EQ(cn["ntty"], "C");
    EXPECT_EQ(cn["itms"][0]["itm_det"]["txval"], 500);  // positive: the type says it is a credit

    ASSERT_EQ(j["cdnur"].size(), 1u);
    EXPECT_EQ(without_items(j["cdnur"][0]), Json::parse(R"({"typ":"B2CL","ntty":"C","nt_num":"CN-002",
        "nt_dt":"12-07-2025","val":37500,"pos":"24"})"));
}

TEST_F(PortalFile, HsnRowsAndDocumentsIssued) {
    const Json& b2b = j["hsn"]["hsn_b2b"];
    ASSERT_EQ(b2b.size(), 4u);
    EXPECT_EQ(b2b[1], Json::parse(R"({"num":2,"hsn_sc":"2402","desc":"Item 2402","uqc":"PCS","qty":90,"rt":40,
        "txval":950,"iamt":0,"camt":190,"samt":190,"csamt":0})"));
    EXPECT_EQ(b2b[3]["hsn_sc"], "998314");
    EXPECT_EQ(b2b[3]["uqc"], "NA");
    EXPECT_EQ(b2b[3]["qty"], 0);
    const Json& b2c = j["hsn"]["hsn_b2c"];
    EXPECT_EQ(b2c[1]["uqc"], "QTL");
    EXPECT_EQ(b2c[2]["qty"], 5);
    EXPECT_EQ(b2c[2]["txval"], 97038.98);

    EXPECT_EQ(j["doc_issue"], Json::parse(R"({"doc_det":[
        {"doc_num":1,"docs":[
            {"num":1,"from":"INV-001","to":"INV-014","totnum":10,"cancel":1,"net_issue":9},
            {"num":2,"from":"INV/2025/LONG-NUMBER-13","to":"INV/2025/LONG-NUMBER-13","totnum":1,"cancel":0,"net_issue":1}]},
        {"doc_num":4,"docs":[{"num":1,"from":"DN-001","to":"DN-001","totnum":1,"cancel":0,"net_issue":1}]},
        {"doc_num":5,"docs":[{"num":1,"from":"CN-001","to":"CN-004","totnum":4,"cancel":0,"net_issue":4}]}]})"));
}

// Table 13 counts the challans too, each under the nature of document its
// purpose gives; drafts, other months and other companies stay out, and the
// filed tables do not change.
TEST(DocumentsIssued, ChallansByTheirPurpose) {
    AppData data = test::fixture_store();
    const Json before = Json::parse(gstr1_portal_json(build_gstr1(data, "2025-07-01", "2025-07-31"), "072025"));
    struct Challan {
        const char* type;
        const char* number;
        const char* date;
        const char* reason;
        const char* status;
        const char* company;
    };
    const Challan challans[] = {
        {"job_work", "JW-2025-1", "2025-07-02", "", "Issued", "comp-1"},
        {"job_work", "JW-2025-2", "2025-07-09", "", "Issued", "comp-1"},
        {"job_work", "JW-2025-3", "2025-07-10", "", "Cancelled", "comp-1"},
        {"delivery_challan", "DC-2025-1", "2025-07-03", "Job Work", "Issued", "comp-1"},
        {"delivery_challan", "DC-2025-2", "2025-07-04", "Supply on Approval", "Issued", "comp-1"},
        {"delivery_challan", "DC-2025-3", "2025-07-05", " liquid gas ", "Issued", "comp-1"},
        {"delivery_challan", "DC-2025-4", "2025-07-06", "", "Issued", "comp-1"},
        {"delivery_challan", "DC-2025-5", "2025-07-07", "Exhibition", "Issued", "comp-1"},
        {"delivery_challan", "DC-2025-6", "2025-07-08", "Other", "Draft", "comp-1"},
        {"delivery_challan", "DC-2025-7", "2025-08-01", "Other", "Issued", "comp-1"},
        {"delivery_challan", "DC-2025-8", "2025-07-08", "Other", "Issued", "comp-2"},
    };
    int n = 100;
    for (const Challan& c : challans) {
        test::DocSpec spec{c.type, c.number, c.date, "", test::kMH, {{"8471", "Nos", 1, 18, 100}}, c.status};
        spec.company = c.company;
        Document d = test::document_of(spec, ++n);
        d.reason = c.reason;
        data.documents.push_back(d);
    }
    const Gstr1Report r = build_gstr1(data, "2025-07-01", "2025-07-31");
    Json after = Json::parse(gstr1_portal_json(r, "072025"));
    EXPECT_EQ(after["doc_issue"], Json::parse(R"({"doc_det":[
        {"doc_num":1,"docs":[
            {"num":1,"from":"INV-001","to":"INV-014","totnum":10,"cancel":1,"net_issue":9},
            {"num":2,"from":"INV/2025/LONG-NUMBER-13","to":"INV/2025/LONG-NUMBER-13","totnum":1,"cancel":0,"net_issue":1}]},
        {"doc_num":4,"docs":[{"num":1,"from":"DN-001","to":"DN-001","totnum":1,"cancel":0,"net_issue":1}]},
        {"doc_num":5,"docs":[{"num":1,"from":"CN-001","to":"CN-004","totnum":4,"cancel":0,"net_issue":4}]},
        {"doc_num":9,"docs":[
            {"num":1,"from":"DC-2025-1","to":"DC-2025-1","totnum":1,"cancel":0,"net_issue":1},
            {"num":2,"from":"JW-2025-1","to":"JW-2025-3","totnum":3,"cancel":1,"net_issue":2}]},
        {"doc_num":10,"docs":[{"num":1,"from":"DC-2025-2","to":"DC-2025-2","totnum":1,"cancel":0,"net_issue":1}]},
        {"doc_num":11,"docs":[{"num":1,"from":"DC-2025-3","to":"DC-2025-3","totnum":1,"cancel":0,"net_issue":1}]},
        {"doc_num":12,"docs":[{"num":1,"from":"DC-2025-4","to":"DC-2025-5","totnum":2,"cancel":0,"net_issue":2}]}]})"));
    after.erase("doc_issue");
    Json unchanged = before;
    unchanged.erase("doc_issue");
    EXPECT_EQ(after, unchanged) << "challans are no supplies";

    // The screen's table names each nature as the form does.
    std::vector<std::string> natures;
    for (const DocSeries& s : r.documents) natures.push_back(s.kind_name);
    EXPECT_EQ(natures, (std::vector<std::string>{
                           "Invoices for outward supply", "Invoices for outward supply", "Debit Note", "Credit Note",
                           "Delivery Challan for job work", "Delivery Challan for job work",
                           "Delivery Challan for supply on approval", "Delivery Challan in case of liquid gas",
                           "Delivery Challan in cases other than by way of supply (excluding at S no. 9 to 11)"}));
}

}  // namespace
}  // namespace cq
