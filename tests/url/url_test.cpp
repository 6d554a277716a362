#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "url/url.h"

namespace qeld::url {
namespace {

// What a text parses to: the scheme and host, or the parser's error text.
std::string describe(const Result<Url>& url) {
    if (!url) return "error: " + url.error();
    std::string out = url->scheme;
    if (url->host && !url->host->empty()) out += " host=" + *url->host;
    return out;
}

struct AbsoluteCase {
    std::string text;
    std::string expected;
};

TEST(Url, ParsesAbsoluteUrlsAsBrowsersDo) {
    const std::vector<AbsoluteCase> cases = {
        {"schema.qeld", "error: relative URL without a base"},
        {"/abs/schema.qeld", "error: relative URL without a base"},
        {"#top", "error: relative URL without a base"},
        {"FILE:///x", "file"},
        {" \x01" "file:///x \x1f", "file"},
        {"fi\tle:///x", "file"},
        {"c:/s.qeld", "c"},
        {"C|/s.qeld", "error: relative URL without a base"},
        {"mailto:a@b", "mailto"},
        {"ftp://host/x", "ftp host=host"},
        {"HTTP://Host.Example/x", "http host=host.example"},
        {"http:\\\\host\\x", "http host=host"},
        {"http:host", "http host=host"},
        {"http://", "error: empty host"},
        {"http:", "error: empty host"},
        {"http://@/x", "error: empty host"},
        {"http://user@/x", "error: empty host"},
        {"http://user:pass@host/x", "http host=host"},
        {"http://host:65535/", "http host=host"},
        {"http://host:/", "http host=host"},
        {"http://host:65536/", "error: invalid port number"},
        {"http://host:8x/", "error: invalid port number"},
        {"http://1.2.3.4/", "http host=1.2.3.4"},
        {"http://0x7f.1/", "http host=127.0.0.1"},
        {"http://1.2.3.256/", "error: invalid IPv4 address"},
        {"http://1.2.3.4.5/", "error: invalid IPv4 address"},
        {"http://0x100000000/", "error: invalid IPv4 address"},
        {"http://example.1/", "error: invalid IPv4 address"},
        {"http://example.com./", "http host=example.com."},
        {"http://[::1]:80/", "http host=[::1]"},
        {"http://[::1/", "error: invalid IPv6 address"},
        {"http://[1::2::3]/", "error: invalid IPv6 address"},
        {"http://[::01.2.3.4]/", "error: invalid IPv6 address"},
        {"http://exa mple/", "error: invalid international domain name"},
        {"http://ex%2Fa/", "error: invalid international domain name"},
        {"http://xn--a/", "error: invalid international domain name"},
        {"http://b\xC3\xBC" "cher.de/", "http host=xn--bcher-kva.de"},
        {"http://B%C3%BC" "cher.DE/", "http host=xn--bcher-kva.de"},
        {"http://%C2%AD/", "error: empty host"},
        {"http://%FF/", "error: invalid international domain name"},
        {"x://a b/", "error: invalid domain character"},
        {"x://a|b/", "error: invalid domain character"},
        {"x://:80/", "error: empty host"},
        {"x://u@/p", "error: empty host"},
        {"x://h:port/", "error: invalid port number"},
        {"x://h:80\\p", "error: invalid port number"},
        {"x:///p", "x"},
        {"x://a%20b/", "x host=a%20b"},
        {"file://localhost/x", "file"},
        {"file://LOCALHOST/x", "file"},
        {"file://%6Cocalhost/x", "file"},
        {"file://host/x", "file host=host"},
        {"file://localhost./x", "file host=localhost."},
        {"file://[::1]/x", "file host=[::1]"},
        {"file://host:80/x", "error: invalid international domain name"},
        {"file://1.2.3.999/x", "error: invalid IPv4 address"},
        {"file://[::1/x", "error: invalid IPv6 address"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(parse(c.text)), c.expected) << c.text;
}

TEST(Url, FileUrlWithoutBaseStartsAtTheRoot) {
    auto url = parse("file:x/../y");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->path, "/y");
    url = parse("file:");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->path, "/");
    EXPECT_FALSE(url->query);
}

// The resolved local path, or what stopped it.
std::string resolve(std::string_view base_path, std::string_view reference) {
    auto base = from_file_path(base_path);
    if (!base) return "no base";
    auto url = parse_with_base(reference, *base);
    if (!url) return "error: " + url.error();
    if (url->query) return "query [" + *url->query + "]";
    if (url->fragment) return "fragment [" + *url->fragment + "]";
    auto path = to_file_path(*url);
    return path ? *path : "no local path";
}

struct ReferenceCase {
    std::string reference;
    std::string expected;
};

TEST(Url, ResolvesReferencesAgainstTheDocumentsFileUrl) {
    const std::vector<ReferenceCase> cases = {
        {"s.qeld", "/w/sub/s.qeld"},
        {"./s.qeld", "/w/sub/s.qeld"},
        {"../s.qeld", "/w/s.qeld"},
        {"../../../../s.qeld", "/s.qeld"},
        {"/../s.qeld", "/s.qeld"},
        {"%2e%2e/s.qeld", "/w/s.qeld"},
        {".%2E/s.qeld", "/w/s.qeld"},
        {"%2E./s.qeld", "/w/s.qeld"},
        {"%2e/s.qeld", "/w/sub/s.qeld"},
        {"a/b/..", "/w/sub/a/"},
        {"..", "/w/"},
        {"", "/w/sub/doc.toml"},
        {"/abs/s.qeld", "/abs/s.qeld"},
        {"\\abs\\s.qeld", "/abs/s.qeld"},
        {"a\\b.qeld", "/w/sub/a/b.qeld"},
        {"a\\..\\b.qeld", "/w/sub/b.qeld"},
        {"/..//s.qeld", "//s.qeld"},
        {"a//s.qeld", "/w/sub/a//s.qeld"},
        {"a b.qeld", "/w/sub/a b.qeld"},
        {"a%20b.qeld", "/w/sub/a b.qeld"},
        {"100%.qeld", "/w/sub/100%.qeld"},
        {"%zz%4", "/w/sub/%zz%4"},
        {"%41.qeld", "/w/sub/A.qeld"},
        {"\"<>`{}|^[]'.qeld", "/w/sub/\"<>`{}|^[]'.qeld"},
        {"\xC3\xA9.qeld", "/w/sub/\xC3\xA9.qeld"},
        {"1:b.qeld", "/w/sub/1:b.qeld"},
        {" \x02s.qeld\x1f ", "/w/sub/s.qeld"},
        {"s\t.q\ne\rld", "/w/sub/s.qeld"},
        {"x.qeld?", "query []"},
        {"x.qeld?a=1#b", "query [a=1]"},
        {"x.qeld#", "fragment []"},
        {"?", "query []"},
        {"#", "fragment []"},
        {"//localhost/s.qeld", "/s.qeld"},
        {"\\\\localhost\\s.qeld", "/s.qeld"},
        {"///s.qeld", "/s.qeld"},
        {"////s.qeld", "//s.qeld"},
        {"file:////s.qeld", "//s.qeld"},
        {"x?a\\b\"", "query [a\\b%22]"},
        {"//", "/"},
        {"//host/s.qeld", "no local path"},
        {"file:///s.qeld", "/s.qeld"},
        {"file:/s.qeld", "/s.qeld"},
        {"file:s.qeld", "/w/sub/s.qeld"},
        {"file://localhost", "/"},
        {"sub/c:", "/w/sub/sub/c:"},
        {"http://host/x", "no local path"},
        {"http://", "error: empty host"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve("/w/sub/doc.toml", c.reference), c.expected) << c.reference;
}

TEST(Url, KeepsTheBasesOwnSegmentsAsWritten) {
    // The document path is not normalized: its ".." stays, and only the reference's steps apply.
    EXPECT_EQ(resolve("/w/a/../doc.toml", "s.qeld"), "/w/a/../s.qeld");
    EXPECT_EQ(resolve("/w/a/../doc.toml", "../s.qeld"), "/w/a/s.qeld");
    EXPECT_EQ(resolve("/w/./a//doc.toml", "s.qeld"), "/w/a/s.qeld");
    EXPECT_EQ(resolve("/doc.toml", "../../s.qeld"), "/s.qeld");
    EXPECT_EQ(resolve("relative/doc.toml", "s.qeld"), "no base");
}

TEST(Url, EncodesFilePathsByteForByte) {
    auto url = from_file_path("/w/50%/a\\b c/./d\xC3\xA9/../doc.toml/");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path, "/w/50%25/a%5Cb%20c/d%C3%A9/%2E%2E/doc.toml");
    EXPECT_EQ(url->host, "");
    EXPECT_EQ(to_file_path(*url), "/w/50%/a\\b c/d\xC3\xA9/../doc.toml");
    EXPECT_EQ(from_file_path("/")->path, "/");
}

Url make_url(std::string scheme, std::optional<std::string> host, std::string path) {
    Url url;
    url.scheme = std::move(scheme);
    url.host = std::move(host);
    url.path = std::move(path);
    return url;
}

TEST(Url, OnlyALocalFileUrlHasALocalPath) {
    EXPECT_FALSE(to_file_path(make_url("file", "host", "/x")));
    EXPECT_FALSE(to_file_path(make_url("http", std::nullopt, "/x")));
    EXPECT_EQ(to_file_path(make_url("file", std::nullopt, "/a%2Fb")), "/a/b");
}

}  // namespace
}  // namespace qeld::url
