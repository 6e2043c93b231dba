// The "{…}" snapshot and "[…]" print start addresses: which are requests, their fields and
// the requests that can never be carried out.
#include <gtest/gtest.h>

#include "tools/snapshot.h"

namespace {

TEST(UnattendedRequest, ReadsTheKindFieldsAndWhyItCannotRun) {
  struct Case {
    std::string start;
    bool snapshot;
    std::string fields, address, problem;
  } cases[] = {
      {"{http://a.test/;640;480;;;/tmp/a.png;0}", true, "http://a.test/;640;480;;;/tmp/a.png;0",
       "http://a.test/", ""},
      // Every closing bracket goes, wherever it stands; the other kind's brackets stay.
      {"{http://a.test/}x};1;1;;;b.png]}", true, "http://a.test/x;1;1;;;b.png]", "http://a.test/x",
       ""},
      {"[ http://a.test/ ; PDF ]", false, " http://a.test/ ; PDF ", "http://a.test/", ""},
      {"[http://a.test/]]}", false, "http://a.test/}", "http://a.test/}", ""},
      {"{}", true, "", "", "No address was given"},
      {"[ ;PDF]", false, " ;PDF", "", "No address was given"},
      {"{http://a.test/;1;1}", true, "http://a.test/;1;1", "http://a.test/",
       "No file was given for the image"},
      {"[http://a.test/]", false, "http://a.test/", "http://a.test/", ""},  // no file needed
      {"{ JavaScript:alert(1);1;1;;;c.png}", true, " JavaScript:alert(1);1;1;;;c.png",
       "JavaScript:alert(1)", "A javascript: address loads no page"},
  };
  for (const Case& c : cases) {
    const auto request = tools::ReadUnattendedRequest(c.start);
    ASSERT_TRUE(request) << c.start;
    EXPECT_EQ(request->snapshot, c.snapshot) << c.start;
    EXPECT_EQ(request->fields, c.fields) << c.start;
    EXPECT_EQ(request->Address(), c.address) << c.start;
    EXPECT_EQ(request->problem, c.problem) << c.start;
  }
  for (const char* plain : {"", "http://a.test/{x}", " {x}", "x[y]"}) {
    EXPECT_FALSE(tools::ReadUnattendedRequest(plain)) << plain;
  }
}

}  // namespace
