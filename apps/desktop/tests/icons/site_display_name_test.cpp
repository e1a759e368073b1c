/*
 * Checks the name shown for a login's site: a stored name wins when something is left after
 * trimming, otherwise the label in front of the public suffix is decoded and given a capital first
 * letter. Fixed tables pin the results, and hostile input must give either none or valid, trimmed
 * text. Two further tests ask outside programs, psl and node, for the same answers. They build one
 * shell command for a whole list of hosts, run it, split the output into lines and match answers
 * to hosts by position. They are skipped when the programs are not installed.
 */
#include "icons/site_display_name.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vault/base/unicode.h"

namespace vorlamen::command::form {
namespace {

vault::SiteIcon icon(std::string site, std::optional<std::string> name = std::nullopt) {
    vault::SiteIcon made;
    made.site = std::move(site);
    made.name = std::move(name);
    return made;
}

// A decoder that meets a bad byte reports U+FFFD with length 1, while a real U+FFFD in the text
// takes three bytes. Both value and length are therefore tested, so text that holds a proper
// replacement character still counts as valid.
bool valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const vault::CodePoint point = vault::code_point_at(text, at);
        if (point.value == 0xFFFD && point.length == 1) {
            return false;
        }
        // The loop ends only because a code point has a length of at least 1.
        at += point.length;
    }
    return true;
}

TEST(SiteDisplayName, NamesTheSite) {
    struct Row {
        const char* site;
        std::optional<std::string> name;
        std::optional<std::string> shown;
    };
    // The last rows carry a stored name. "   " trims to nothing, so the site gives "Example"; with
    // "localhost" there is no site name to fall back on and the result is none. Markup passes
    // through as plain text, and a stray 0xFF byte becomes U+FFFD.
    const Row rows[] = {
        {"a.example.com", std::nullopt, "Example"},
        {"example.co.uk", std::nullopt, "Example"},
        {"a.github.io", std::nullopt, "A"},
        {"9gag.com", std::nullopt, "9gag"},
        {"xn--bcher-kva.de", std::nullopt, "Bücher"},
        {"www.xn--bcher-kva.de", std::nullopt, "Bücher"},
        {"B\xC3\xBC"
         "cher.de",
         std::nullopt, "Bücher"},
        {"ßtadt.de", std::nullopt, "SStadt"},
        {"Example.COM", std::nullopt, "Example"},
        {"example.com:8443", std::nullopt, "Example"},
        {"user@example.com", std::nullopt, "Example"},
        {"example.com/path", std::nullopt, "Example"},
        {"example.com.", std::nullopt, "Example"},
        // The URL parser refuses an "xn--" label that is no valid encoding.
        {"xn--a.com", std::nullopt, std::nullopt},
        {"localhost", std::nullopt, std::nullopt},
        {"co.uk", std::nullopt, std::nullopt},
        {"github.io", std::nullopt, std::nullopt},
        {"1.2.3.4", std::nullopt, std::nullopt},
        {"[::1]", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"[", std::nullopt, std::nullopt},
        {"a b", std::nullopt, std::nullopt},
        {"example.com", "  Acme  ", "Acme"},
        {"example.com", "\u3000Acme\u00A0", "Acme"},
        {"example.com", "   ", "Example"},
        {"localhost", "", std::nullopt},
        {"localhost", "<b>x</b>", "<b>x</b>"},
        {"localhost",
         " a\xFF"
         "b ",
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.site);
        // Both sides are optionals, so a row that expects none fails on an empty string too.
        EXPECT_EQ(site_display_name(icon(row.site, row.name)), row.shown);
    }
}

TEST(SiteDisplayName, BadInputGivesNoneOrValidText) {
    const std::string long_name(1 << 20, 'a');
    const std::string long_site = std::string(1 << 20, 'b') + ".com";
    // The last name is built with an explicit length of 3, because a plain literal would end at
    // its leading zero byte.
    const std::vector<vault::SiteIcon> icons = {
        icon("example.com", " " + long_name + " "),
        icon(long_site),
        icon("\xFF\xFE.com"),
        icon("xn--\xFF.com"),
        icon("a.b.c.d.e.f.g.h.example.co.uk"),
        icon("example.com", std::string("\0x\0", 3)),
    };
    for (const vault::SiteIcon& each : icons) {
        // None is an accepted answer here; only a name that is given has to be non-empty, valid
        // and trimmed.
        const auto shown = site_display_name(each);
        if (shown) {
            EXPECT_FALSE(shown->empty());
            EXPECT_TRUE(valid_utf8(*shown));
            EXPECT_EQ(vault::trim(*shown), *shown);
        }
    }
    // The first entry is the megabyte name with one space on either side. It must come back whole,
    // which shows that long names are not cut. The index ties this line to the order of the list
    // above.
    EXPECT_EQ(site_display_name(icons[0]), long_name);
}

// Output of a command, or none when it cannot run.
std::optional<std::string> run(const std::string& command) {
    // The deleter closes the pipe if an exception leaves the function early; it is not called for
    // a null pointer, so a failed popen needs no extra care.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::string out;
    std::array<char, 4096> buffer{};
    // A read of 0 bytes, at the end or on an error, ends the loop. Appending by count keeps zero
    // bytes in the output.
    while (const std::size_t got = fread(buffer.data(), 1, buffer.size(), pipe.get())) {
        out.append(buffer.data(), got);
    }
    // The pipe is released first so that it is closed once, here, where the exit status can be
    // read. A program the shell cannot find also ends with a status other than 0 and gives none.
    if (pclose(pipe.release()) != 0) {
        return std::nullopt;
    }
    return out;
}

// Splits at newlines without making an empty last line: "a\n" gives one entry and "a\n\nb" gives
// three, the middle one empty. The callers compare the count with the number of hosts, so an extra
// entry would fail them.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // On a last line without a newline, `end` is npos and the count is far too large; substr
        // clips it to what is left.
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

// libpsl's own tool picks the registrable domain; the label in front of the suffix with a
// capital first letter must be the name shown.
TEST(SiteDisplayName, AgreesWithThePslTool) {
    const char* list = "/usr/share/publicsuffix/public_suffix_list.dat";
    // VORLAMEN_PSL names the tool when it is not installed in its usual place.
    const char* named = std::getenv("VORLAMEN_PSL");
    const std::string tool = named != nullptr ? named : "/usr/bin/psl";
    // The tool must be given as a path, since exists() does not search PATH as the shell would.
    if (!std::filesystem::exists(tool) || !std::filesystem::exists(list)) {
        GTEST_SKIP() << "the psl tool is not installed";
    }
    const std::vector<std::string> hosts = {
        "www.example.com",    "a.example.com", "example.co.uk",  "www.shop.co.uk",
        "a.github.io",        "github.io",     "example.com.br", "com.br",
        "localhost",          "co.uk",         "9gag.com",       "mail.google.com",
        "x.y.z.blogspot.com", "example.org",   "a.b.c.d.gov.uk",
    };
    std::string command = tool + " --load-psl-file " + list + " --print-reg-domain";
    for (const std::string& host : hosts) {
        command += " " + host;
    }
    const auto out = run(command);
    ASSERT_TRUE(out);
    const std::vector<std::string> answers = lines(*out);
    // Answers are paired with hosts by index, so a missing or extra line has to stop the test
    // before the loop.
    ASSERT_EQ(answers.size(), hosts.size());
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        SCOPED_TRACE(answers[i]);
        const std::string domain = answers[i].substr(answers[i].find(": ") + 2);
        std::optional<std::string> expected;
        const std::size_t dot = domain.find('.');
        // For "example.co.uk" the dot is at 7, which gives "example" and then "Example". "(null)"
        // or a domain without a dot leaves none expected. A digit has no upper case, so "9gag"
        // stays as it is.
        if (domain != "(null)" && dot != std::string::npos && dot > 0) {
            expected = domain.substr(0, dot);
            (*expected)[0] = static_cast<char>(std::toupper((*expected)[0]));
        }
        EXPECT_EQ(site_display_name(icon(hosts[i])), expected);
    }
}

// Node's WHATWG URL implementation decodes "xn--" labels the same way.
TEST(SiteDisplayName, DecodesLabelsAsNodeDoes) {
    if (!std::filesystem::exists("/usr/bin/node")) {
        GTEST_SKIP() << "node is not installed";
    }
    const std::vector<std::string> sites = {"xn--bcher-kva.de", "xn--mnchen-3ya.de",
                                            "xn--80ak6aa92e.com", "xn--fiqs8s.cn"};
    // The script uses single quotes only, because the shell gets it between double quotes. With -e
    // there is no script path in argv, so the sites start at index 1.
    std::string script =
        "const u=require('url');for(const s of process.argv.slice(1)){"
        "const h=new URL('https://'+s+'/').hostname;"
        "console.log(u.domainToUnicode(h).split('.')[0])}";
    std::string command = "node -e \"" + script + "\"";
    for (const std::string& site : sites) {
        command += " " + site;
    }
    const auto out = run(command);
    ASSERT_TRUE(out);
    const std::vector<std::string> labels = lines(*out);
    ASSERT_EQ(labels.size(), sites.size());
    for (std::size_t i = 0; i < sites.size(); ++i) {
        SCOPED_TRACE(sites[i]);
        const auto shown = site_display_name(icon(sites[i]));
        ASSERT_TRUE(shown);
        // The length is in bytes, so a first letter of several bytes is raised as a whole and the
        // rest of the label is appended unchanged.
        const vault::CodePoint first = vault::code_point_at(labels[i], 0);
        const std::string expected =
            std::string(vault::to_upper_case(labels[i].substr(0, first.length)).view()) +
            labels[i].substr(first.length);
        EXPECT_EQ(*shown, expected);
    }
}

}  // namespace
}  // namespace vorlamen::command::form
