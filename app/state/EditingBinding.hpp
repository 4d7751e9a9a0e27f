// EditingBinding: the accessor pair a view uses to edit one item of the document (a graph, plot,
// worksheet, layout or column) without holding it. `get` finds the item by UUID at every call
// (a stand-in when it is gone); `set` writes the whole edited item back in place, as one
// coalescing run of the undo history, and ignores the write when the item is gone. AppState makes
// them (graphBinding, plotBinding, worksheetBinding, layoutBinding, columnBinding).
#pragma once

#include <functional>
#include <utility>

namespace lumetrax {

template <class Item>
class EditingBinding {
public:
    using Getter = std::function<Item()>;
    using Setter = std::function<void(const Item&)>;

    EditingBinding(Getter getter, Setter setter) : get_(std::move(getter)), set_(std::move(setter)) {}

    Item get() const { return get_(); }
    void set(const Item& item) const { set_(item); }

private:
    Getter get_;
    Setter set_;
};

}  // namespace lumetrax
