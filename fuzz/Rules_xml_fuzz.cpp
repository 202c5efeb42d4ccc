// Loading rules and report definitions from any document: errors are the reader's exceptions (a value that
// does not convert, rules nested too deep), and a definition whose load failed is unchanged.
#include "report/model/Exporter.h"

#include <cstdlib>
#include <string>

namespace {

std::string saved(const exporter::Exporter& e) {
    TXMLDocument doc = xml::newDocument(e);
    e.save(doc.DocumentElement());
    return doc.SaveToXML();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXMLDocument doc;
    try {
        doc.LoadFromXML(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const Exception&) {
        return 0;
    }
    IXMLNode root = doc.DocumentElement();
    if (!root)
        return 0;

    exporter::Exporter definition;
    definition.setDefaultColumns();
    std::string before = saved(definition);
    try {
        definition.load(root);
        saved(definition);
    } catch (const Exception&) {
        if (saved(definition) != before)
            std::abort();
    }

    for (int32_t kind : {predicate::SelectorKind, predicate::AndKind, predicate::PropertyKind,
                         predicate::ListKind, predicate::SimplePropertyKind, predicate::ClassificationKind}) {
        auto rule = predicate::createPredicate(kind);
        try {
            rule->load(root);
            TXMLDocument out = TXMLDocument::Create(u"R");
            rule->save(out.DocumentElement());
        } catch (const Exception&) {
        }
    }
    predicate::Gradient gradient;
    try {
        gradient.load(root);
        gradient.colorOfText(u"a");
        gradient.continuousColor(1);
    } catch (const EConvertError&) {
    }
    return 0;
}
