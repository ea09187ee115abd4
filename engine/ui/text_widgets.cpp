/*
 * Tells by dynamic_cast whether a node is one of four text widgets or a subclass; null gives
 * false.
 */
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/rich_text_label.h"

namespace engine {

bool is_text_widget(const Node* node) {
    return dynamic_cast<const Label*>(node) || dynamic_cast<const Button*>(node) ||
           dynamic_cast<const LineEdit*>(node) || dynamic_cast<const RichTextLabel*>(node);
}

}  // namespace engine
