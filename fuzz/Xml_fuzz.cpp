// The component library's XML reader on arbitrary bytes, and what it parsed read into a component
// as a settings file is: neither may crash, leak or read out of bounds.
#include "zk/util/Cmpt_common.h"
#include "zk/util/Xml_simple_dom.h"
#include "zk/util/Zk_config.h"

#include <cstddef>
#include <cstdint>

namespace {

const TTypeInfo TypeInfoKind(tkEnumeration, "TKind", {"kOne", "kTwo", "kThree"});
const TTypeInfo TypeInfoKinds(tkSet, "TKinds", {}, &TypeInfoKind);

// A component with one property of every kind the settings use.
class Sample : public TComponent {
public:
    Sample() {
        windows = new ZK_windows_config;
        lines = new TStringList;
    }
    ~Sample() override {
        delete windows;
        delete lines;
    }
    ZK_windows_config* windows;
    TStringList* lines;
    bool flag = true;
    int32_t number = 8;
    double ratio = 0;
    UnicodeString text;
    int kind = 0;
    uint32_t kinds = 0;

    static const TClassInfo& StaticClassInfo() {
        using P = Published<Sample>;
        static const TClassInfo info(
            "Sample", &TComponent::StaticClassInfo(),
            {P::Object("windowsGeometry", &Sample::windows), P::Object("customColors", &Sample::lines),
             P::Boolean("flag", &Sample::flag, true), P::Integer("number", &Sample::number, 8),
             P::Float("ratio", &Sample::ratio), P::String("text", &Sample::text),
             P::Enum("kind", &Sample::kind, &TypeInfoKind, 0),
             P::Set("kinds", &Sample::kinds, &TypeInfoKinds)});
        return info;
    }
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Xml_Tree tree(ZK_config::documentNames());
    tree.parse_memory(reinterpret_cast<const char*>(data), size);
    if (tree.root()) {
        Sample sample;
        read_component_xml(tree.root(), sample);
    }
    return 0;
}
