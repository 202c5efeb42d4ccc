// The component library's XML reader on arbitrary bytes: it must answer true or false, never crash.
#include "zk/util/Xml_simple_dom.h"
#include "zk/util/Zk_config.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Xml_Tree tree(ZK_config::documentNames());
    if (tree.parse_memory(reinterpret_cast<const char*>(data), size)) {
        // Walk what was built, as the settings reader does.
        size_t seen = 0;
        for (Smp_Node* n = tree.first_root; n; n = n->next_in_tree()) {
            auto* node = static_cast<Xml_Tree_Node*>(n);
            seen += node->get_name() ? 1 : 0;
            for (int i = 0; i < node->attribute_count(); ++i)
                seen += node->attribute_name(i)[0] != 0;
        }
        (void)seen;
    }
    return 0;
}
