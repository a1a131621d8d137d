// The Name Finder's settings: its list of names files and how many names each rule draws.
#pragma once
#include <string>
#include <vector>

// "NameFile", then "NameFile1", "NameFile2"... up to the first empty value.
std::vector<std::string> readNameFileSettings();
// The files as "NameFile", "NameFile1"..., then an empty value that ends the list ("" for
// NameFile and NameFile1 when there are none).
void writeNameFileSettings(const std::vector<std::string>& files);
// "NumberRandomNames".
int readRandomNameCount();
void writeRandomNameCount(int count);
