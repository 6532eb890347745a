#pragma once

#include "workbook/byte_source.h"

#include <QString>
#include <string_view>

namespace duolex {

// An element or attribute name split into namespace URI and local name.
struct XmlName {
    std::string_view ns;
    std::string_view local;

    // The element or attribute `localName` of the namespace `uri` ("" for none).
    bool is(std::string_view uri, std::string_view localName) const { return local == localName && ns == uri; }
};

// One attribute of a start tag: its name split as elements' are, and its
// value, which ends in a zero byte.
struct XmlAttribute {
    XmlName name;
    const char* value;
    std::size_t length;
};

// The attributes of one start tag, as the parser hands them over.
class XmlAttributes {
public:
    XmlAttributes(const XmlAttribute* items, std::size_t count) : items_(items), count_(count) {}

    // The value of the attribute `local` of exactly the namespace `uri` ("" for
    // an attribute without a prefix).
    const char* get(std::string_view uri, std::string_view local) const
    {
        for (std::size_t i = 0; i < count_; ++i)
            if (items_[i].name.is(uri, local))
                return items_[i].value;
        return nullptr;
    }

    template <typename Visitor>
    void forEach(Visitor&& visit) const
    {
        for (std::size_t i = 0; i < count_; ++i)
            visit(items_[i].name, std::string_view(items_[i].value, items_[i].length));
    }

private:
    const XmlAttribute* items_;
    std::size_t count_;
};

// The namespace of the xml: prefix (xml:space, xml:lang).
inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// Receives the events of one XML part. Text may arrive in several pieces.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void startElement(const XmlName& name, const XmlAttributes& attributes) = 0;
    virtual void endElement(const XmlName& name) = 0;
    virtual void characters(std::string_view text) {}
    // A namespace prefix comes into scope (before the start tag that declares
    // it) and goes out of it (after its end tag); "" is the default namespace.
    virtual void startNamespace(std::string_view prefix, std::string_view uri) {}
    virtual void endNamespace(std::string_view prefix) {}
};

// Streams the part through expat into `handler`. The part may be UTF-8 or
// UTF-16 (told by its byte-order mark or declaration); the handler always
// receives UTF-8. Documents that declare entities are refused, so no entity
// can expand; so are elements nested beyond kMaxXmlDepth and single pieces of
// markup longer than kMaxXmlTokenBytes, which the parser would have to hold
// whole. Throws Failure naming `partName` when the markup is not well-formed;
// an exception thrown by the handler is passed on unchanged.
void parseXml(ByteSource& source, XmlHandler& handler, const QString& partName);

} // namespace duolex
