// CowVector: a list whose storage is shared between copies until one of them is edited.
//
// The document is copied on every edit and the undo history keeps whole copies, so column
// cells must not be copied with the document: copying a CowVector costs one reference count.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace lumetrax {

template <class T>
class CowVector {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    CowVector() = default;
    CowVector(std::vector<T> items) : storage_(std::make_shared<std::vector<T>>(std::move(items))) {}
    CowVector(std::initializer_list<T> items) : storage_(std::make_shared<std::vector<T>>(items)) {}

    const std::vector<T>& vector() const { return storage_ ? *storage_ : emptyVector(); }
    operator const std::vector<T>&() const { return vector(); }

    std::size_t size() const { return storage_ ? storage_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const { return (*storage_)[i]; }
    const T& back() const { return storage_->back(); }
    const_iterator begin() const { return vector().begin(); }
    const_iterator end() const { return vector().end(); }

    // Mutable access; copies the cells first when another value still shares them.
    std::vector<T>& edit() {
        if (!storage_) {
            storage_ = std::make_shared<std::vector<T>>();
        } else if (storage_.use_count() > 1) {
            storage_ = std::make_shared<std::vector<T>>(*storage_);
        }
        return *storage_;
    }

    bool sharesStorageWith(const CowVector& other) const { return storage_ && storage_ == other.storage_; }

    // Shared storage is equal without a cell-by-cell comparison: change detection over large
    // documents relies on this.
    friend bool operator==(const CowVector& a, const CowVector& b) {
        if (a.storage_ == b.storage_) return true;
        return a.vector() == b.vector();
    }

private:
    static const std::vector<T>& emptyVector() {
        static const std::vector<T> empty;
        return empty;
    }

    std::shared_ptr<std::vector<T>> storage_;
};

}  // namespace lumetrax
