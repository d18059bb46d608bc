// The store's own lookup of documents by id, followed through every kind of
// write and checked against the list itself: a stale lookup would make a
// recorded write miss a stored document and add it a second time.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "store/document_ids.hpp"
#include "store/document_write.hpp"

namespace cq {
namespace {

Document doc(std::string id, double total = 0) {
    Document d;
    d.id = std::move(id);
    d.grand_total = total;
    return d;
}

// Every id answers its first position in `docs`; an id not there, nothing.
void expect_in_line(const DocumentIds& ids, const std::vector<Document>& docs) {
    for (const Document& d : docs) {
        const auto first = std::find_if(docs.begin(), docs.end(), [&](const Document& o) { return o.id == d.id; });
        EXPECT_EQ(ids.position_of(d.id), std::optional<std::size_t>(first - docs.begin())) << d.id;
    }
    EXPECT_EQ(ids.position_of("doc-none"), std::nullopt);
}

TEST(DocumentIds, FollowsRecordedAndOpenWritesWhereTheDocumentsStand) {
    AppData data;
    int next = 0;
    auto fresh_id = [&] { return "doc-" + std::to_string(next++); };
    for (int i = 0; i < 12; ++i) data.documents.push_back(doc(fresh_id()));
    DocumentIds ids;
    ids.update(data.documents);
    ChangeNotes notes;
    std::mt19937 rng(20240601);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };

    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        std::vector<Document>& docs = data.documents;
        if (pick(6) == 0) {
            // An open write (a restore, an import): ids change, move and go anywhere.
            switch (pick(4)) {
                case 0: docs.insert(docs.begin(), doc(fresh_id())); break;
                case 1:
                    if (docs.size() > 1) std::swap(docs[pick(docs.size())], docs[pick(docs.size())]);
                    break;
                case 2:
                    if (!docs.empty()) docs[pick(docs.size())].id = fresh_id();
                    break;
                default:
                    if (!docs.empty()) docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(pick(docs.size())));
            }
            ids.update(docs);
        } else {
            DocumentsShape shape;
            DocumentWrite write(data, notes, shape, [&](std::string_view id) { return ids.position_of(id); });
            for (std::size_t k = 1 + pick(3); k > 0; --k) {
                const std::size_t n = data.documents.size();
                switch (pick(4)) {
                    case 0:  // an edit of a stored document: found, replaced where it stands
                        if (n > 0) {
                            const std::string id = data.documents[pick(n)].id;
                            ASSERT_NE(write.find(id), nullptr) << id;
                            write.put(doc(id, static_cast<double>(step)));
                            ASSERT_EQ(data.documents.size(), n);
                        }
                        break;
                    case 1: write.put(doc(fresh_id())); break;
                    case 2:
                        if (n > 0) write.drop(std::string(data.documents[pick(n)].id));
                        break;
                    default: write.drop("doc-none");
                }
            }
            ids.update_after(data.documents, shape);
        }
        expect_in_line(ids, data.documents);
        if (HasFailure()) return;
    }
}

// Two documents with one id (a store from elsewhere): the first answers,
// and the second once the first is gone by an open write.
TEST(DocumentIds, OfTwoDocumentsWithOneIdTheFirstAnswers) {
    std::vector<Document> docs = {doc("doc-a"), doc("doc-b"), doc("doc-a")};
    DocumentIds ids;
    ids.update(docs);
    EXPECT_EQ(ids.position_of("doc-a"), 0u);
    docs.erase(docs.begin());
    ids.update(docs);
    EXPECT_EQ(ids.position_of("doc-a"), 1u);
    EXPECT_EQ(ids.position_of("doc-b"), 0u);
}

}  // namespace
}  // namespace cq
