/*
 * Appends a new empty item to a similarity collection and returns it.
 */
#include "search/SimilarityAbstractClass.h"

namespace marl {

TSimilarityItem& TSimilarityCollection::Add() {
    m_items.push_back(std::make_unique<TSimilarityItem>());
    return *m_items.back();
}

}  // namespace marl
