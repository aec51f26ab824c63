#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "util/Log.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, qint64 size) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QByteArray line(99, 'x');
  line.append('\n');
  QByteArray data;
  while (data.size() + line.size() <= size) data.append(line);
  data.append(QByteArray(size - data.size(), 'y'));
  if (!data.isEmpty()) data[data.size() - 1] = '\n';
  ASSERT_EQ(f.write(data), size);
}

QStringList RolledFiles(const QTemporaryDir& dir) {
  return QDir(dir.path()).entryList({"Log[0-9]*.txt"}, QDir::Files, QDir::Name);
}

const TDateTime kAgora = EncodeDate(2021, 3, 25) + EncodeTime(14, 2, 7, 45);

TEST(GravaLogTest, CreatesAndAppendsLines) {
  QTemporaryDir dir;
  const QString path = dir.filePath("login.log");
  EXPECT_EQ(GravaLog(path, "Usuário entrou", kAgora), "NULL");
  EXPECT_EQ(QString::fromUtf8(ReadAll(path)), "[25/03/2021] [14:02:07] : Usuário entrou\n");
  GravaLog(path, "segunda", kAgora + 1);
  EXPECT_EQ(QString::fromUtf8(ReadAll(path)),
            "[25/03/2021] [14:02:07] : Usuário entrou\n[26/03/2021] [14:02:07] : segunda\n");
}

TEST(GravaLogTest, KeepsLinesOfOtherWritersAndEndsAnOpenLine) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a.log");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("linha sem fim");
  }
  GravaLog(path, "nova", kAgora);
  EXPECT_EQ(ReadAll(path), "linha sem fim\n[25/03/2021] [14:02:07] : nova\n");
}

TEST(GravaLogTest, UsesTheSessionFormats) {
  QTemporaryDir dir;
  const QString path = dir.filePath("b.log");
  TFormatSettings saved = FormatSettings();
  FormatSettings().LongTimeFormat = "HH:mm:ss";  // as the program sets it at start
  GravaLog(path, "x", kAgora);
  FormatSettings() = saved;
  EXPECT_EQ(ReadAll(path), "[25/03/2021] [14:02:07] : x\n");
}

TEST(GravaLogTest, UnwritableFileRaises) {
  QTemporaryDir dir;
  EXPECT_THROW(GravaLog(dir.filePath("sem/pasta/x.log"), "x", kAgora), EInOutError);
}

TEST(GravaLogRotativoTest, LineFormat) {
  QTemporaryDir dir;
  const QString path = dir.filePath("LogProcessoBitributacao.txt");
  GravaLogRotativo(path, "SQL TdmGeralServer.Soma  ", "update x", kAgora);
  GravaLogRotativo(path, "b", "", kAgora);
  EXPECT_EQ(ReadAll(path),
            "2021/03/25 - 14:02:07:045 : SQL TdmGeralServer.Soma  update x\n2021/03/25 - 14:02:07:045 : b\n");
  EXPECT_TRUE(RolledFiles(dir).isEmpty());
}

TEST(GravaLogRotativoTest, RollsOverPastTheLimitInWholeBlocks) {
  const struct {
    qint64 before;
    bool rolled;
  } cases[] = {
      {499999 - 40, false},  // ends at 499,999 bytes
      {500000, false},       // 3906 whole blocks = 499,968: not past the limit
      {500096 - 40, true},   // ends at 500,096 = 3907 blocks
      {600000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    QTemporaryDir dir;
    const QString path = dir.filePath("nfe.log");
    WriteBytes(path, c.before);
    const QString line = "2021/03/25 - 14:02:07:045 : " + QString(11, 'z');  // 39 bytes + "\n"
    GravaLogRotativo(path, QString(11, 'z'), "", kAgora);
    const QStringList rolled = RolledFiles(dir);
    if (!c.rolled) {
      EXPECT_TRUE(rolled.isEmpty());
      EXPECT_EQ(QFileInfo(path).size(), c.before + 40);
      continue;
    }
    ASSERT_EQ(rolled, QStringList({"Log20210325140207045.txt"}));
    EXPECT_FALSE(QFile::exists(path));
    const QByteArray moved = ReadAll(dir.filePath(rolled[0]));
    EXPECT_EQ(moved.size(), c.before + 40);
    EXPECT_TRUE(moved.endsWith((line + "\n").toUtf8()));  // the write that passed the limit is in it
    // The next line starts a new file.
    GravaLogRotativo(path, "depois", "", kAgora + 1.0 / 86400);
    EXPECT_EQ(ReadAll(path), "2021/03/25 - 14:02:08:045 : depois\n");
  }
}

TEST(GravaLogRotativoTest, SecondRollOverInTheSameMillisecondKeepsTheFirst) {
  QTemporaryDir dir;
  const QString path = dir.filePath("nfe.log");
  WriteBytes(path, 600000);
  GravaLogRotativo(path, "primeiro", "", kAgora);
  const QString first = dir.filePath("Log20210325140207045.txt");
  const QByteArray firstData = ReadAll(first);
  ASSERT_FALSE(firstData.isEmpty());
  WriteBytes(path, 600000);
  GravaLogRotativo(path, "segundo", "", kAgora);
  EXPECT_EQ(ReadAll(first), firstData);
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_TRUE(ReadAll(path).endsWith(" : segundo\n"));
  EXPECT_EQ(RolledFiles(dir).size(), 1);
}

TEST(GravaLogRotativoTest, NeverRaises) {
  QTemporaryDir dir;
  EXPECT_NO_THROW(GravaLogRotativo(dir.filePath("sem/pasta/x.log"), "a", "b"));
  EXPECT_NO_THROW(GravaLogRotativo(dir.path(), "a", "b"));  // a folder, not a file
}

}  // namespace
