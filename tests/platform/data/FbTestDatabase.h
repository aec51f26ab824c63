#pragma once
// A fresh, empty Firebird database for one test: created through the Firebird client in a
// temporary folder (UTF8 by default), opened embedded (no server), removed afterwards.

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TComponent;
class TSQLConnection;

class FbTestDatabase {
 public:
  FbTestDatabase();  // raises std::runtime_error when the database cannot be created
  ~FbTestDatabase();
  FbTestDatabase(const FbTestDatabase&) = delete;
  FbTestDatabase& operator=(const FbTestDatabase&) = delete;

  const QString& Path() const { return m_path; }
  // A connection set up as the program sets up its own ("Firebird" driver, DataBase = path).
  TSQLConnection* NewConnection(TComponent* owner = nullptr, bool open = true) const;
  // Runs statements on a connection of the fixture (each committed).
  void Exec(const QString& sql);

 private:
  QTemporaryDir m_dir;
  QString m_path;
  std::unique_ptr<TSQLConnection> m_admin;
};
