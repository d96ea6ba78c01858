#pragma once
// A combiner of similarity algorithms: a collection of items, each owning one algorithm.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "search/SimilarityAlgorithmClass.h"

namespace marl {

class TSimilarityItem {
public:
    // Owned by the item; released with it.
    std::unique_ptr<TSimilarityAlgorithm> Algorithm;
};

class TSimilarityCollection {
public:
    std::size_t Count() const { return m_items.size(); }
    TSimilarityItem& GetItem(std::size_t index) { return *m_items.at(index); }
    void SetItem(std::size_t index, std::unique_ptr<TSimilarityItem> item) { m_items.at(index) = std::move(item); }
    // Creates, appends and returns a new empty item.
    TSimilarityItem& Add();

private:
    std::vector<std::unique_ptr<TSimilarityItem>> m_items;
};

class TSimilarityAbstract {
public:
    std::unique_ptr<TSimilarityCollection> Items;
    std::string Text1;
    std::string Text2;

    TSimilarityAbstract() : Items(std::make_unique<TSimilarityCollection>()) {}
    // Releases every item's algorithm, then the items and the collection.
    virtual ~TSimilarityAbstract() = default;
    TSimilarityAbstract(const TSimilarityAbstract&) = delete;
    TSimilarityAbstract& operator=(const TSimilarityAbstract&) = delete;

    virtual double GetSimilarity() = 0;
};

}  // namespace marl
