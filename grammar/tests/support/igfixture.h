#pragma once
// A small but real grammar for tests: label types, object types, nominalised and plain fact types
// with roles, expression types, uniqueness, totality, subset and value constraints, and population.
#include <cstdint>
#include <memory>
#include <string>

#include "grammar/igdatabase.h"

// Class registry with the engine's and the grammar's classes, broadcast stations and the edit lock;
// safe to call more than once.
void InitGrammarTestEnvironment();

// Inserting records while checks are suspended, as grammar operations do.
namespace igfixture {

TIntOFType *AddOFType(TMG &G, const std::string &Name, uint8_t Kind, const std::string &DataType = "");
TIntRole *AddRole(TMG &G, int32_t RoleNo, const std::string &PartOfFT, const std::string &PlayedByOT);
void AddExpression(TMG &G, uint16_t Code, const std::string &OFType);
// A literal part when Role is the null role number.
void AddExpPart(TMG &G, uint16_t Code, uint8_t PartNo, int32_t Role, const std::string &Text);
void AddSubstRule(TMG &G, uint16_t Code, int32_t Role, uint16_t OTECode);
void AddCell(TMG &G, int32_t Role, uint16_t TupleNo, const std::string &Label, uint16_t RefTupleNo = 0xFFFF);
void AddUC(TMG &G, uint16_t UCNo, uint8_t Primary);
void AddUCPart(TMG &G, uint16_t UCNo, int32_t Role);
// The constraint header is added when inserting the part did not create it.
void AddTCPart(TMG &G, uint16_t TCNo, int32_t Role);
void AddSCPart(TMG &G, uint16_t SCNo, int32_t FromRole, int32_t ToRole);
void AddVC(TMG &G, uint16_t VCNo, const std::string &LabelType);
void AddVCValue(TMG &G, uint16_t VCNo, const std::string &Label);

} // namespace igfixture

// Role numbers and expression codes of the sample grammar.
namespace sample {
constexpr int32_t PersonNr = 1 << 16;              // role 1: Person identified by Nr
constexpr int32_t CountryCode = 2 << 16;           // role 2: Country identified by Code
constexpr int32_t HasNamePerson = 3 << 16;         // role 3: Person has Name
constexpr int32_t HasNameName = (3 << 16) | 1;     // role 3.1
constexpr int32_t LivesInPerson = 4 << 16;         // role 4: Person lives in Country
constexpr int32_t LivesInCountry = (4 << 16) | 1;  // role 4.1
constexpr uint16_t PersonExp = 1;                  // O1
constexpr uint16_t CountryExp = 2;                 // O2
constexpr uint16_t HasNameExp = 0x8000 | 1;        // F1
constexpr uint16_t LivesInExp = 0x8000 | 2;        // F2
} // namespace sample

// Label types "Nr", "Code" and "Name"; nominalised fact types "Person" and "Country" identified by
// Nr and Code; fact types "Person has Name" and "Person lives in Country"; an expression type for
// each; UCs 1 to 4 on roles 1, 2, 3 and 4; TC 1 on role 3; SC 1 from role 4 to role 3; VC 1 on
// Code with NL and BE; two persons, two countries, their names and one residence. Not modified.
std::unique_ptr<TMG> BuildSampleGrammar();
