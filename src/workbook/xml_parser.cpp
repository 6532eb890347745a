#include "workbook/xml_parser.h"

#include "common/failure.h"
#include "workbook/reader_limits.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>
#include <expat.h>

namespace duolex {
namespace {

// Expat reports namespaced names as "uri<separator>local".
constexpr char kNamespaceSeparator = '\x01';
constexpr std::size_t kChunkSize = 256 * 1024;

struct ParseState {
    XML_Parser parser;
    XmlHandler* handler;
    const QString* partName;
    std::exception_ptr error;
    bool entityDeclared = false;
    int depth = 0;
    std::uint64_t events = 0;  // anything the parser reported
    XML_Index lastEventAt = 0; // where in the part the last of them began
    std::vector<XmlAttribute> attributes; // of the start tag being reported
};

// Expat reports namespaced names as "uri<separator>local".
XmlName splitName(const char* qualified)
{
    const char* separator = std::strchr(qualified, kNamespaceSeparator);
    if (!separator)
        return XmlName{{}, std::string_view(qualified)};
    return XmlName{std::string_view(qualified, std::size_t(separator - qualified)), std::string_view(separator + 1)};
}

Failure tokenTooLong(const ParseState& state)
{
    return Failure(QStringLiteral("the part %1 has a single tag or comment longer than %2 MB, as no workbook does")
                       .arg(*state.partName)
                       .arg(kMaxXmlTokenBytes >> 20));
}

// Every report of the parser: one that begins far beyond the previous one
// followed a piece of markup the parser had to hold whole.
bool progressed(ParseState& state)
{
    ++state.events;
    const XML_Index at = XML_GetCurrentByteIndex(state.parser);
    if (at - state.lastEventAt > XML_Index(kMaxXmlTokenBytes) && !state.error) {
        state.error = std::make_exception_ptr(tokenTooLong(state));
        XML_StopParser(state.parser, XML_FALSE);
    }
    state.lastEventAt = std::max(state.lastEventAt, at);
    return !state.error;
}

// The handlers run inside expat, a C library: an exception must not cross it,
// so it is kept, the parse stopped, and the exception rethrown afterwards.
template <typename Body>
void guarded(void* userData, Body&& body)
{
    auto* state = static_cast<ParseState*>(userData);
    if (!progressed(*state))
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
        if (++state.depth > kMaxXmlDepth)
            throw Failure(QStringLiteral("the part %1 nests its elements more than %2 deep, as no workbook does")
                              .arg(*state.partName)
                              .arg(kMaxXmlDepth));
        state.attributes.clear();
        for (const XML_Char** pair = attributes; *pair; pair += 2)
            state.attributes.push_back(XmlAttribute{splitName(pair[0]), pair[1], std::strlen(pair[1])});
        state.handler->startElement(splitName(name), XmlAttributes(state.attributes.data(), state.attributes.size()));
    });
}

void XMLCALL onEnd(void* userData, const XML_Char* name)
{
    guarded(userData, [&](ParseState& state) {
        --state.depth;
        state.handler->endElement(splitName(name));
    });
}

void XMLCALL onCharacters(void* userData, const XML_Char* text, int length)
{
    guarded(userData, [&](ParseState& state) {
        state.handler->characters(std::string_view(text, std::size_t(length)));
    });
}

void XMLCALL onNamespaceStart(void* userData, const XML_Char* prefix, const XML_Char* uri)
{
    guarded(userData, [&](ParseState& state) {
        state.handler->startNamespace(prefix ? prefix : "", uri ? uri : "");
    });
}

void XMLCALL onNamespaceEnd(void* userData, const XML_Char* prefix)
{
    guarded(userData, [&](ParseState& state) { state.handler->endNamespace(prefix ? prefix : ""); });
}

// Comments, processing instructions and the rest that no handler takes.
void XMLCALL onOther(void* userData, const XML_Char*, int)
{
    progressed(*static_cast<ParseState*>(userData));
}

void XMLCALL onEntityDeclaration(void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*)
{
    auto* state = static_cast<ParseState*>(userData);
    state->entityDeclared = true;
    XML_StopParser(state->parser, XML_FALSE);
}

} // namespace

void parseXml(ByteSource& source, XmlHandler& handler, const QString& partName)
{
    XML_Parser parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
    if (!parser)
        throw std::bad_alloc();
    struct ParserGuard {
        XML_Parser parser;
        ~ParserGuard() { XML_ParserFree(parser); }
    } guard{parser};

    ParseState state{parser, &handler, &partName, nullptr, false, 0, 0, 0, {}};
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onCharacters);
    XML_SetNamespaceDeclHandler(parser, onNamespaceStart, onNamespaceEnd);
    XML_SetDefaultHandlerExpand(parser, onOther);
    XML_SetEntityDeclHandler(parser, onEntityDeclaration);

    // While the parser reports nothing it holds one piece of markup, which it
    // scans again from its start each time more is fed: the chunks fed grow
    // meanwhile, so that the scans add up to twice its length, not its square.
    XML_Index fed = 0;
    std::size_t chunk = kChunkSize;
    for (;;) {
        void* buffer = XML_GetBuffer(parser, int(chunk));
        if (!buffer)
            throw std::bad_alloc();
        const std::size_t length = source.read(static_cast<char*>(buffer), chunk);
        const bool last = length == 0;
        const std::uint64_t eventsBefore = state.events;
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
        fed += XML_Index(length);
        if (fed - state.lastEventAt > XML_Index(kMaxXmlTokenBytes))
            throw tokenTooLong(state);
        chunk = state.events == eventsBefore ? std::min<std::size_t>(chunk * 2, kMaxXmlTokenBytes / 4) : kChunkSize;
    }
}

} // namespace duolex
