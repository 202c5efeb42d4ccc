// ISO-8859-2 to the library's code page, and the conversion of read texts by the document's encoding.
#pragma once

#include <cstddef>
#include <string>

// The encodings a library XML document can declare, numbered as the library numbers them.
enum Xml_encoding { XML_ENC_NONE = 0, XML_ENC_ISO8859_2 = 1, XML_ENC_UTF8 = 2 };

// The six Polish letters that differ between the two code pages; every other byte stays.
void iso8859_2_to_cp1250(char* text, size_t length);
void iso8859_2_to_cp1250(std::string& text);

// Converts a text read in the given encoding into the library's code page, in place; returns the new length.
size_t convert_encoding(char* text, size_t length, Xml_encoding kind);
void convert_encoding(std::string& text, Xml_encoding kind);
