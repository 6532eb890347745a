#include "workbook/xml_parser.h"

#include "common/failure.h"

#include <cstring>
#include <exception>
#include <expat.h>

namespace duolex {
namespace {

// Expat reports namespaced names as "uri<separator>local".
constexpr char kNamespaceSeparator = '\x01';
constexpr std::size_t kChunkSize = 256 * 1024;

struct ParseState {
    XML_Parser parser;
    XmlHandler* handler;
    std::exception_ptr error;
    bool entityDeclared = false;
};

// The handlers run inside expat, a C library: an exception must not cross it,
// so it is kept, the parse stopped, and the exception rethrown afterwards.
template <typename Body>
void guarded(void* userData, Body&& body)
{
    auto* state = static_cast<ParseState*>(userData);
    if (state->error)
        return;
    try {
        body(*state);
    } catch (...) {
        state->error = std::current_exception();
        XML_StopParser(state->parser, XML_FALSE);
    }
}

void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    guarded(userData, [&](ParseState& state) {
        state.handler->startElement(XmlAttributes::splitName(name), XmlAttributes(attributes));
    });
}

void XMLCALL onEnd(void* userData, const XML_Char* name)
{
    guarded(userData, [&](ParseState& state) { state.handler->endElement(XmlAttributes::splitName(name)); });
}

void XMLCALL onCharacters(void* userData, const XML_Char* text, int length)
{
    guarded(userData, [&](ParseState& state) {
        state.handler->characters(std::string_view(text, std::size_t(length)));
    });
}

void XMLCALL onEntityDeclaration(void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*)
{
    auto* state = static_cast<ParseState*>(userData);
    state->entityDeclared = true;
    XML_StopParser(state->parser, XML_FALSE);
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

XmlName XmlAttributes::splitName(const char* qualified)
{
    const char* separator = std::strchr(qualified, kNamespaceSeparator);
    if (!separator)
        return XmlName{{}, std::string_view(qualified)};
    return XmlName{std::string_view(qualified, std::size_t(separator - qualified)), std::string_view(separator + 1)};
}

const char* XmlAttributes::find(std::string_view local) const
{
    for (const char** p = pairs_; *p; p += 2)
        if (splitName(p[0]).local == local)
            return p[1];
    return nullptr;
}

const char* XmlAttributes::find(std::string_view local, std::string_view nsSuffix) const
{
    for (const char** p = pairs_; *p; p += 2) {
        const XmlName name = splitName(p[0]);
        if (name.local == local && endsWith(name.ns, nsSuffix))
            return p[1];
    }
    return nullptr;
}

const char* XmlAttributes::get(std::string_view uri, std::string_view local) const
{
    for (const char** p = pairs_; *p; p += 2)
        if (splitName(p[0]).is(uri, local))
            return p[1];
    return nullptr;
}

void parseXml(ByteSource& source, XmlHandler& handler, const QString& partName)
{
    XML_Parser parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
    if (!parser)
        throw std::bad_alloc();
    struct ParserGuard {
        XML_Parser parser;
        ~ParserGuard() { XML_ParserFree(parser); }
    } guard{parser};

    ParseState state{parser, &handler, nullptr};
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onCharacters);
    XML_SetEntityDeclHandler(parser, onEntityDeclaration);

    for (;;) {
        void* buffer = XML_GetBuffer(parser, int(kChunkSize));
        if (!buffer)
            throw std::bad_alloc();
        const std::size_t length = source.read(static_cast<char*>(buffer), kChunkSize);
        const bool last = length == 0;
        const XML_Status status = XML_ParseBuffer(parser, int(length), last);
        if (state.error)
            std::rethrow_exception(state.error);
        if (state.entityDeclared)
            throw Failure(QStringLiteral("the part %1 declares XML entities, which workbooks never need").arg(partName));
        if (status != XML_STATUS_OK) {
            throw Failure(QStringLiteral("the part %1 is damaged (%2 at line %3)")
                              .arg(partName, QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser))))
                              .arg(qulonglong(XML_GetCurrentLineNumber(parser))));
        }
        if (last)
            return;
    }
}

} // namespace duolex
