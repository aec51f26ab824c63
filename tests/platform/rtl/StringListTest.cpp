/*
 * Exercises the string list through its public calls: bounds, text splitting and joining,
 * name=value items, sorted order and files. The tests share nothing, as each builds its own list.
 * Within a test the steps do depend on each other, because flags such as strict delimiter or
 * duplicates stay set and items left by one call are counted by later ones.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/QtPrinters.h"

namespace {

TEST(StringListTest, IndexedAccessChecksBounds) {
  TStringList sl;
  sl.Add("a");
  sl.Add("b");
  sl.Insert(0, "z");
  EXPECT_EQ(sl.Count(), 3);
  EXPECT_EQ(sl[0], "z");
  sl[0] = "y";
  EXPECT_EQ(sl.Strings(0), "y");
  sl.Delete(1);
  EXPECT_EQ(sl.List(), QStringList({"y", "b"}));
  // The message is checked too, so the throw is caught by hand; FAIL ends the test if the read
  // returns.
  try {
    (void)sl[2];
    FAIL() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
  }
  EXPECT_THROW(sl.Delete(-1), EListError);
  EXPECT_THROW(sl.Insert(5, "x"), EListError);
  EXPECT_EQ(sl.IndexOf("B"), 1);
  EXPECT_EQ(sl.IndexOf("q"), -1);
  sl.SetCaseSensitive(true);
  EXPECT_EQ(sl.IndexOf("B"), -1);
  sl.Clear();
  EXPECT_EQ(sl.Count(), 0);
}

TEST(StringListTest, TextLines) {
  TStringList sl;
  // CR LF, a lone LF and a lone CR each end a line, and the last terminator adds no item.
  sl.SetText("a\r\nb\n\nc\rd\n");
  EXPECT_EQ(sl.List(), QStringList({"a", "b", "", "c", "d"}));
  EXPECT_EQ(sl.Text(), "a\nb\n\nc\nd\n");
  sl.SetText("");
  EXPECT_EQ(sl.Count(), 0);
  EXPECT_EQ(sl.Text(), "");
  sl.SetText("one");
  EXPECT_EQ(sl.Text(), "one\n");
}

TEST(StringListTest, CommaAndDelimitedText) {
  TStringList sl;
  sl.SetCommaText("a, \"b c\" d");
  EXPECT_EQ(sl.List(), QStringList({"a", "b c", "d"}));
  EXPECT_EQ(sl.CommaText(), "a,\"b c\",d");

  sl.SetDelimiter(';');
  sl.SetDelimitedText("x y;z");
  EXPECT_EQ(sl.List(), QStringList({"x", "y", "z"}));
  // Non-strict splitting also breaks at blanks; strict splitting breaks at the delimiter alone, so
  // " z" keeps its blank and the final ';' yields an empty item.
  sl.SetStrictDelimiter(true);
  sl.SetDelimitedText("x y; z;");
  EXPECT_EQ(sl.List(), QStringList({"x y", " z", ""}));
  EXPECT_EQ(sl.DelimitedText(), "x y; z;");
}

TEST(StringListTest, NameValueItems) {
  TStringList sl;
  sl.Add("HOST=localhost");
  sl.Add("Port=3050");
  sl.Add("plain");
  EXPECT_EQ(sl.Values("host"), "localhost");
  EXPECT_EQ(sl.Names(1), "Port");
  EXPECT_EQ(sl.ValueFromIndex(1), "3050");
  EXPECT_EQ(sl.Names(2), "");
  EXPECT_EQ(sl.Values("missing"), "");
  sl.SetValues("port", "3051");
  EXPECT_EQ(sl[1], "port=3051");  // the name as given, as the platform writes it
  sl.SetValues("USER", "sysdba");
  EXPECT_EQ(sl[3], "USER=sysdba");
  // Setting an empty value removes the item, taking the count from 4 to 3.
  sl.SetValues("HOST", "");
  EXPECT_EQ(sl.IndexOfName("HOST"), -1);
  EXPECT_EQ(sl.Count(), 3);
}

TEST(StringListTest, SortedAndDuplicates) {
  TStringList sl;
  sl.SetSorted(true);
  sl.Add("pera");
  sl.Add("Banana");
  sl.Add("maçã");
  sl.Add("banana");  // ignored: same text without regard to case
  EXPECT_EQ(sl.List(), QStringList({"Banana", "maçã", "pera"}));
  EXPECT_EQ(sl.IndexOf("PERA"), 2);
  EXPECT_THROW(sl.Insert(0, "x"), EListError);
  sl.SetDuplicates(dupError);
  EXPECT_THROW(sl.Add("Pera"), EListError);
  sl.SetDuplicates(dupAccept);
  sl.Add("Pera");
  EXPECT_EQ(sl.Count(), 4);
  int index = -1;
  // A failed Find still sets the index to the insertion point: "abacate" sorts before "Banana",
  // hence 0.
  EXPECT_FALSE(sl.Find("abacate", index));
  EXPECT_EQ(index, 0);
}

TEST(StringListTest, FilesRoundTrip) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("lista.txt");
  TStringList sl;
  sl.Add("Informação");
  sl.Add("linha 2");
  sl.SaveToFile(path);

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QString("Informação\nlinha 2\n").toUtf8());
  f.close();

  TStringList back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.List(), sl.List());

  // WriteOnly truncates the earlier content. The new bytes start with a UTF-8 mark, which must not
  // end up in the first item.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\xEF\xBB\xBFprimeira\r\nsegunda");
  f.close();
  back.LoadFromFile(path);
  EXPECT_EQ(back.List(), QStringList({"primeira", "segunda"}));

  EXPECT_THROW(back.LoadFromFile(dir.filePath("nao-existe.txt")), EInOutError);
  EXPECT_THROW(sl.SaveToFile(dir.filePath("sem/pasta/x.txt")), EInOutError);
}

}  // namespace
