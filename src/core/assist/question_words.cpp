// The words of a learner's question, normalised for reading.
#include "assist/question_words.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "assist/part_words.h"

namespace vw {

namespace {

// Accented letters as their plain ones ("résistance" is "resistance"), as learners often type them.
std::string foldedToAscii(const std::string& word) {
  static constexpr std::pair<std::string_view, char> FOLDS[] = {
      {"\u00E0", 'a'}, {"\u00E1", 'a'}, {"\u00E2", 'a'}, {"\u00E3", 'a'}, {"\u00E4", 'a'}, {"\u00E7", 'c'},
      {"\u00E8", 'e'}, {"\u00E9", 'e'}, {"\u00EA", 'e'}, {"\u00EB", 'e'}, {"\u00EC", 'i'}, {"\u00ED", 'i'},
      {"\u00EE", 'i'}, {"\u00EF", 'i'}, {"\u00F1", 'n'}, {"\u00F2", 'o'}, {"\u00F3", 'o'}, {"\u00F4", 'o'},
      {"\u00F5", 'o'}, {"\u00F6", 'o'}, {"\u00F9", 'u'}, {"\u00FA", 'u'}, {"\u00FB", 'u'}, {"\u00FC", 'u'},
      {"\u00C0", 'a'}, {"\u00C1", 'a'}, {"\u00C9", 'e'}, {"\u00C8", 'e'}, {"\u00CD", 'i'}, {"\u00D3", 'o'},
      {"\u00DA", 'u'}, {"\u00DC", 'u'}, {"\u00D6", 'o'}, {"\u00C4", 'a'}, {"\u00C7", 'c'}, {"\u00D1", 'n'}};
  std::string out;
  for (size_t i = 0; i < word.size();) {
    bool folded = false;
    if (static_cast<unsigned char>(word[i]) >= 0x80) {
      for (const auto& [from, to] : FOLDS) {
        if (word.compare(i, from.size(), from) == 0) {
          out += to;
          i += from.size();
          folded = true;
          break;
        }
      }
      if (!folded && word.compare(i, 2, "\u00DF") == 0) {
        out += "ss";
        i += 2;
        folded = true;
      }
    }
    if (!folded) out += word[i++];
  }
  return out;
}

// Text-speak and common short forms, spelt out.
constexpr std::pair<std::string_view, std::string_view> TEXT_SPEAK[] = {
    {"u", "you"},       {"ur", "your"},      {"r", "are"},        {"y", "why"},        {"wat", "what"},
    {"wot", "what"},    {"wut", "what"},     {"wht", "what"},     {"whut", "what"},    {"thru", "through"},
    {"tru", "through"}, {"pls", "please"},   {"plz", "please"},   {"plzz", "please"},  {"cuz", "because"},
    {"coz", "because"}, {"bc", "because"},   {"wanna", "want"},   {"gonna", "going"},  {"hw", "how"},
    {"abt", "about"},   {"teh", "the"},      {"da", "the"},       {"cn", "can"},       {"hv", "have"},
    {"ya", "you"},      {"lite", "light"},   {"nite", "night"},   {"amperage", "current"},
    {"wats", "whats"},  {"wots", "whats"},   {"alot", "lot"},     {"aint", "isnt"},    {"dosnt", "doesnt"}, {"doesent", "doesnt"}, {"dosent", "doesnt"},
    {"thnx", "thanks"}, {"thanx", "thanks"}, {"tnx", "thanks"},   {"ty", "thanks"},    {"thx", "thanks"},
};

// Filler that carries no meaning for the reading.
constexpr std::string_view FILLER[] = {"lol", "lmao", "omg", "pls", "please", "like", "um", "uh", "hmm", "bro",
                                       "dude", "mate", "guys", "srsly", "rly", "really", "actually", "basically",
                                       "just", "kinda", "sorta", "tbh", "idk"};

// A word of a lexicon: one or two words of the language and the English they stand for ("" drops them).
struct LexiconEntry {
  std::string_view from;
  std::string_view to;
};
struct Lexicon {
  std::string_view language;
  std::vector<LexiconEntry> entries;
  // Words that only this language uses, for telling it: an English question has none of them.
  std::vector<std::string_view> markers;
};

const std::vector<Lexicon>& lexicons() {
  static const std::vector<Lexicon> LEXICONS = {
      {"de",
       {{"rot", "red"}, {"rote", "red"}, {"roten", "red"}, {"gelb", "yellow"}, {"gelbe", "yellow"}, {"gelben", "yellow"}, {"grun", "green"}, {"grune", "green"}, {"grunen", "green"}, {"gruen", "green"}, {"gruene", "green"}, {"blau", "blue"}, {"blaue", "blue"}, {"blauen", "blue"}, {"weisse", "white"}, {"weissen", "white"}, {"warum", "why"}, {"wieso", "why"}, {"weshalb", "why"}, {"leuchtet", "light"}, {"leuchten", "light"},
        {"brennt", "light"}, {"nicht", "not"}, {"kein", "no"}, {"keine", "no"}, {"ist", "is"}, {"sind", "are"},
        {"mein", "my"}, {"meine", "my"}, {"meinen", "my"}, {"meiner", "my"}, {"die", "the"}, {"der", "the"},
        {"das", "the"}, {"den", "the"}, {"dem", "the"}, {"wie", "how"}, {"viel", "much"}, {"strom", "current"},
        {"stromstarke", "current"}, {"spannung", "voltage"}, {"widerstand", "resistor"}, {"widerstands", "resistor"},
        {"sicher", "safe"}, {"gefahrlich", "dangerous"}, {"durch", "through"}, {"uber", "across"}, {"ueber", "across"},
        {"lampe", "lamp"}, {"birne", "bulb"}, {"gluhbirne", "bulb"}, {"schalter", "switch"}, {"taster", "button"},
        {"knopf", "button"}, {"batterie", "battery"}, {"summer", "buzzer"}, {"es", "it"}, {"was", "what"},
        {"welchen", "which"}, {"welcher", "which"}, {"welche", "which"}, {"brauche", "need"}, {"ich", "i"},
        {"funktioniert", "works"}, {"geht", "works"}, {"kaputt", "broken"}, {"dunkel", "dark"}, {"aus", "off"},
        {"hell", "bright"}, {"leistung", "power"}, {"schliesse", "close"}, {"schliessen", "close"},
        {"offne", "open"}, {"offnen", "open"}, {"wenn", "if"}, {"passiert", "happens"}, {"und", "and"},
        {"mit", "with"}, {"wird", "will"}, {"macht", "does"}, {"tut", "does"}, {"fliesst", "flows"},
        {"entferne", "remove"}, {"entfernen", "remove"}, {"kann", "can"}, {"soll", "should"}, {"hier", "here"},
        {"schaltung", "circuit"}, {"stromkreis", "circuit"}, {"am", "at the"}, {"beim", "at the"}, {"zu", "too"},
        {"hoch", "high"}, {"wo", "where"}, {"fehler", "problem"}, {"wieviel", "how much"}, {"wieviele", "how many"},
        {"zeigt", "shows"}, {"anzeigt", "shows"}, {"an der", "across the"}, {"am", "across the"}, {"an", ""}},
       {"warum", "wieso", "weshalb", "leuchtet", "nicht", "ist", "meine", "mein", "strom", "spannung", "widerstand",
        "sicher", "gefahrlich", "durch", "schalter", "batterie", "ich", "funktioniert", "kaputt", "wie", "viel",
        "welchen", "brauche", "und", "das", "der", "schaltung", "passiert", "wenn", "stromkreis", "geht", "wieviel", "fliesst"}},
      {"es",
       {{"roja", "red"}, {"rojo", "red"}, {"amarillo", "yellow"}, {"amarilla", "yellow"}, {"verde", "green"}, {"azul", "blue"}, {"blanco", "white"}, {"blanca", "white"}, {"por que", "why"}, {"porque", "why"}, {"porqu", "why"}, {"que", "what"}, {"cual", "which"},
        {"cuanta", "how much"}, {"cuanto", "how much"}, {"cuantos", "how many"}, {"corriente", "current"},
        {"voltaje", "voltage"}, {"tension", "voltage"}, {"resistencia", "resistor"}, {"mi", "my"}, {"mis", "my"},
        {"el", "the"}, {"la", "the"}, {"los", "the"}, {"las", "the"}, {"no", "not"}, {"se", ""}, {"enciende", "light"},
        {"prende", "light"}, {"ilumina", "light"}, {"funciona", "works"}, {"es", "is"}, {"esta", "is"}, {"seguro", "safe"},
        {"segura", "safe"}, {"peligroso", "dangerous"}, {"pasa", "happens"}, {"si", "if"}, {"cierro", "close"},
        {"cerrar", "close"}, {"abro", "open"}, {"abrir", "open"}, {"interruptor", "switch"}, {"boton", "button"},
        {"pila", "battery"}, {"bateria", "battery"}, {"bombilla", "bulb"}, {"foco", "bulb"}, {"zumbador", "buzzer"},
        {"potencia", "power"}, {"por", "through"}, {"a traves", "through"}, {"en", "in"}, {"del", "of the"},
        {"de", "of"}, {"hay", "is"}, {"como", "how"}, {"puedo", "can i"}, {"quitar", "remove"}, {"quito", "remove"},
        {"sacar", "remove"}, {"oscuro", "dark"}, {"apagado", "off"}, {"apagada", "off"}, {"roto", "broken"},
        {"y", "and"}, {"con", "with"}, {"necesito", "need"}, {"circuito", "circuit"}, {"un", "a"}, {"una", "a"},
        {"al", "at the"}, {"mide", "measure"}, {"entre", "across"}, {"lee", "read"}},
       {"por", "porque", "que", "cual", "cuanta", "cuanto", "corriente", "voltaje", "resistencia", "enciende",
        "funciona", "esta", "seguro", "peligroso", "pasa", "interruptor", "pila", "bateria", "puedo", "mi", "el",
        "los", "las", "circuito", "prende", "necesito", "apagado", "hay"}},
      {"fr",
       {{"rouge", "red"}, {"jaune", "yellow"}, {"vert", "green"}, {"verte", "green"}, {"bleu", "blue"}, {"bleue", "blue"}, {"blanc", "white"}, {"blanche", "white"}, {"pourquoi", "why"}, {"ne", ""}, {"n", ""}, {"pas", "not"}, {"sallume", "light"}, {"allume", "light"},
        {"sillumine", "light"}, {"ma", "my"}, {"mon", "my"}, {"mes", "my"}, {"la", "the"}, {"le", "the"},
        {"les", "the"}, {"l", "the"}, {"est", "is"}, {"quel", "which"}, {"quelle", "which"}, {"quels", "which"},
        {"courant", "current"}, {"tension", "voltage"}, {"resistance", "resistor"}, {"securite", "safe"},
        {"sur", "safe"}, {"sure", "safe"}, {"estce", ""}, {"est ce", ""}, {"dangereux", "dangerous"},
        {"combien", "how much"}, {"quest", "what is"}, {"que", "what"}, {"quoi", "what"}, {"se", ""},
        {"passe", "happens"}, {"si", "if"}, {"ferme", "close"}, {"fermer", "close"}, {"ouvre", "open"},
        {"ouvrir", "open"}, {"interrupteur", "switch"}, {"bouton", "button"}, {"pile", "battery"},
        {"batterie", "battery"}, {"ampoule", "bulb"}, {"moteur", "motor"}, {"puissance", "power"},
        {"a travers", "through"}, {"traverse", "through"}, {"dans", "in"}, {"fonctionne", "works"},
        {"marche", "works"}, {"eteinte", "off"}, {"eteint", "off"}, {"cassee", "broken"}, {"casse", "broken"},
        {"je", "i"}, {"peux", "can"}, {"enlever", "remove"}, {"retirer", "remove"}, {"enleve", "remove"},
        {"et", "and"}, {"avec", "with"}, {"il", "it"}, {"elle", "it"}, {"faut", "need"}, {"dois", "should"},
        {"du", "of the"}, {"de", "of"}, {"aux bornes", "across"}, {"bornes", "across"}, {"circuit", "circuit"},
        {"un", "a"}, {"une", "a"}, {"cest", "is it"}, {"ca", "it"}, {"mesure", "measure"}, {"lit", "read"},
        {"sombre", "dark"}, {"noir", "dark"}},
       {"pourquoi", "pas", "sallume", "allume", "est", "courant", "tension", "securite", "dangereux", "combien",
        "quel", "quelle", "interrupteur", "ampoule", "moteur", "puissance", "fonctionne", "marche", "je", "peux",
        "mon", "ma", "les", "une", "cest", "ne", "estce", "dans", "avec", "faut"}},
      {"pt",
       {{"vermelho", "red"}, {"vermelha", "red"}, {"amarelo", "yellow"}, {"amarela", "yellow"}, {"verde", "green"}, {"azul", "blue"}, {"branco", "white"}, {"branca", "white"}, {"por que", "why"}, {"porque", "why"}, {"nao", "not"}, {"acende", "light"}, {"liga", "light"},
        {"meu", "my"}, {"minha", "my"}, {"o", "the"}, {"a", "the"}, {"os", "the"}, {"as", "the"}, {"e", "is"},
        {"esta", "is"}, {"corrente", "current"}, {"tensao", "voltage"}, {"voltagem", "voltage"},
        {"resistencia", "resistor"}, {"seguro", "safe"}, {"segura", "safe"}, {"perigoso", "dangerous"},
        {"quanta", "how much"}, {"quanto", "how much"}, {"qual", "which"}, {"o que", "what"}, {"que", "what"},
        {"acontece", "happens"}, {"se", "if"}, {"fecho", "close"}, {"fechar", "close"}, {"abro", "open"},
        {"abrir", "open"}, {"interruptor", "switch"}, {"botao", "button"}, {"bateria", "battery"},
        {"pilha", "battery"}, {"lampada", "bulb"}, {"potencia", "power"}, {"pelo", "through the"},
        {"pela", "through the"}, {"atraves", "through"}, {"funciona", "works"}, {"no", "in the"}, {"na", "in the"},
        {"do", "of the"}, {"da", "of the"}, {"de", "of"}, {"posso", "can i"}, {"tirar", "remove"},
        {"escuro", "dark"}, {"apagado", "off"}, {"apagada", "off"}, {"queimado", "broken"}, {"com", "with"},
        {"circuito", "circuit"}, {"um", "a"}, {"uma", "a"}, {"preciso", "need"}, {"mede", "measure"}},
       {"nao", "acende", "meu", "minha", "corrente", "tensao", "voltagem", "quanta", "quanto", "qual", "acontece",
        "interruptor", "botao", "lampada", "pelo", "pela", "funciona", "posso", "esta", "circuito", "seguro",
        "perigoso", "voce", "resistencia", "preciso"}},
      {"it",
       {{"rosso", "red"}, {"rossa", "red"}, {"giallo", "yellow"}, {"gialla", "yellow"}, {"verde", "green"}, {"blu", "blue"}, {"bianco", "white"}, {"bianca", "white"}, {"perche", "why"}, {"non", "not"}, {"si", ""}, {"accende", "light"}, {"il", "the"}, {"lo", "the"},
        {"la", "the"}, {"i", "the"}, {"gli", "the"}, {"le", "the"}, {"mio", "my"}, {"mia", "my"}, {"e", "is"},
        {"quanta", "how much"}, {"quanto", "how much"}, {"corrente", "current"}, {"tensione", "voltage"},
        {"resistenza", "resistor"}, {"sicuro", "safe"}, {"sicura", "safe"}, {"pericoloso", "dangerous"},
        {"cosa", "what"}, {"che", "what"}, {"succede", "happens"}, {"se", "if"}, {"chiudo", "close"},
        {"chiudere", "close"}, {"apro", "open"}, {"interruttore", "switch"}, {"pulsante", "button"},
        {"batteria", "battery"}, {"pila", "battery"}, {"lampadina", "bulb"}, {"motore", "motor"},
        {"potenza", "power"}, {"attraverso", "through"}, {"nel", "in the"}, {"nella", "in the"},
        {"funziona", "works"}, {"posso", "can i"}, {"togliere", "remove"}, {"tolgo", "remove"}, {"spento", "off"},
        {"spenta", "off"}, {"rotto", "broken"}, {"buio", "dark"}, {"con", "with"}, {"quale", "which"},
        {"qual", "which"}, {"circuito", "circuit"}, {"un", "a"}, {"una", "a"}, {"del", "of the"},
        {"della", "of the"}, {"di", "of"}, {"ai capi", "across"}, {"misura", "measure"}, {"serve", "need"},
        {"sul", "across the"}, {"sulla", "across the"}, {"passa", "flows"}, {"scorre", "flows"}},
       {"perche", "non", "accende", "mio", "mia", "corrente", "tensione", "resistenza", "sicuro", "pericoloso",
        "cosa", "succede", "interruttore", "pulsante", "lampadina", "motore", "funziona", "posso", "quanta",
        "quanto", "nel", "nella", "circuito", "della", "gli", "spento", "scorre", "sul", "sulla"}},
      {"nl",
       {{"rood", "red"}, {"rode", "red"}, {"geel", "yellow"}, {"gele", "yellow"}, {"groen", "green"}, {"groene", "green"}, {"blauw", "blue"}, {"blauwe", "blue"}, {"wit", "white"}, {"witte", "white"}, {"waarom", "why"}, {"niet", "not"}, {"brandt", "light"}, {"licht", "light"}, {"mijn", "my"}, {"de", "the"},
        {"het", "the"}, {"hoeveel", "how much"}, {"stroom", "current"}, {"spanning", "voltage"},
        {"weerstand", "resistor"}, {"veilig", "safe"}, {"gevaarlijk", "dangerous"}, {"wat", "what"},
        {"gebeurt", "happens"}, {"als", "if"}, {"sluit", "close"}, {"schakelaar", "switch"}, {"knop", "button"},
        {"batterij", "battery"}, {"vermogen", "power"}, {"door", "through"}, {"werkt", "works"}, {"ik", "i"},
        {"verwijder", "remove"}, {"weghaal", "remove"}, {"uit", "off"}, {"kapot", "broken"}, {"donker", "dark"},
        {"met", "with"}, {"welke", "which"}, {"over", "across"}, {"schakeling", "circuit"}, {"circuit", "circuit"},
        {"een", "a"}, {"nodig", "need"}, {"meet", "measure"}, {"gaat", "flows"}, {"loopt", "flows"}, {"er", ""}},
       {"waarom", "niet", "brandt", "mijn", "hoeveel", "stroom", "spanning", "weerstand", "veilig", "gevaarlijk",
        "wat", "gebeurt", "schakelaar", "batterij", "werkt", "ik", "kapot", "donker", "welke", "schakeling", "het",
        "een", "nodig", "loopt"}},
  };
  return LEXICONS;
}

// English words whose spelling another language shares: never a sign of that language.
bool englishToo(std::string_view word) {
  static const std::set<std::string_view> BOTH = {"die", "an", "is", "was", "hell", "a", "i", "o", "e", "no", "do",
                                                  "as", "in", "on", "over", "door", "lamp", "motor", "open", "circuit",
                                                  "resistor", "de", "la", "le", "me", "se", "si", "so", "to", "al"};
  return BOTH.count(word) > 0;
}

// Words an English question is made of, besides the names of parts and what the intents cue on.
constexpr std::string_view COMMON_WORDS[] = {
    "a", "about", "above", "across", "add", "added", "adding", "after", "again", "all", "also", "always", "am", "amp",
    "amps", "ampere", "amperes", "an", "and", "another", "any", "anything", "are", "around", "as", "at", "away",
    "back", "bad", "be", "because", "been", "before", "being", "below", "best", "better", "between", "big", "bigger",
    "blink", "blinking", "blinks", "both", "bright", "brighter", "brightness", "broke", "broken", "burn", "burned",
    "burnt", "but", "by", "calculate", "can", "change", "changed", "cheers", "check", "choose", "close", "closed",
    "code", "color", "colour", "colors", "colours", "connect", "connected", "correct", "could", "cover", "covered",
    "current", "dark", "danger", "dangerous", "dead", "delay", "describe", "did", "different", "dim", "dimmer",
    "display", "distance", "do", "does", "doesnt", "doing", "done", "dont", "down", "draw", "draws", "drop", "each",
    "either", "else", "enough", "even", "ever", "every", "explain", "explode", "far", "fast", "faster", "few", "fine",
    "first", "fix", "flash", "flashing", "flip", "flow", "flowing", "flows", "for", "fry", "from", "get", "gets",
    "give", "gives", "glow", "glowing", "glows", "go", "goes", "going", "good", "got", "great", "half", "halfway",
    "happen", "happens", "has", "have", "heat", "held", "hello", "help", "here", "hey", "high", "higher", "hold",
    "hot", "cold", "how", "i", "if", "in", "instead", "into", "is", "isnt", "it", "its", "just", "keep", "know",
    "large", "larger", "last", "least", "leave", "left", "less", "let", "light", "lighting", "lights", "lit",
    "little", "long", "look", "lot", "low", "lower", "make", "many", "max", "maximum", "may", "me", "measure",
    "measures", "meter", "milliamp", "milliamps", "millivolt", "millivolts", "min", "minimum", "more", "most",
    "much", "multimeter", "must", "my", "near", "need", "needs", "never", "new", "next", "nothing", "now", "number",
    "of", "off", "ok", "okay", "on", "once", "one", "only", "open", "opened", "or", "other", "our", "out", "over",
    "part", "parts", "per", "pin", "pins", "power", "press", "pressed", "print", "prints", "problem", "program",
    "pull", "push", "pushed", "put", "rate", "read", "reading", "reads", "release", "released", "remove", "removed",
    "replace", "resistance", "right", "run", "running", "safe", "safely", "safety", "same", "say", "says", "second",
    "see", "series", "parallel", "serial", "set", "should", "show", "shows", "side", "sketch", "slow", "slower",
    "small", "smaller", "so", "some", "something", "speed", "spin", "spinning", "stay", "still", "stop", "stopped",
    "supply", "sure", "swap", "take", "than", "thank", "thanks", "that", "the", "their", "them", "then", "there",
    "these", "they", "thing", "think", "third", "this", "those", "through", "time", "times", "to", "too", "total",
    "torch", "turn", "turned", "turns", "two", "under", "up", "us", "use", "used", "using", "value", "very",
    "volt", "volts", "voltage", "want", "was", "watt", "watts", "way", "we", "well", "were", "what", "whats", "when",
    "where", "which", "while", "who", "whole", "why", "will", "wire", "wired", "wires", "wiring", "with", "without",
    "wont", "work", "working", "works", "would", "wrong", "yes", "you", "your", "ohm", "ohms", "kilohm", "kilohms",
    "centimetre", "centimetres", "centimeter", "centimeters", "metre", "meters", "second", "seconds", "millisecond",
    "milliseconds", "reverse", "reversed", "backwards", "round", "around", "bypass", "short", "shorted", "bridge",
    "join", "joined", "gap", "cell", "cells", "aa", "torch", "flashlight", "sun", "sunlight", "bright", "shade",
    "shadow", "finger", "hand", "squeeze", "squeezed", "bend", "bent", "freeze", "frozen", "warm", "warmer",
    "cooler", "heated", "heating", "cooled", "room", "lamp", "night", "day", "daylight", "dim", "noise", "loud",
    "quiet", "gas", "smoke", "high", "low", "digitalread", "digitalwrite", "analogread", "analogwrite", "pinmode",
    "millis", "setup", "loop", "println", "monitor", "screen", "text", "shown", "showing", "red", "green", "blue",
    "yellow", "white", "infrared", "purple", "orange", "pink", "cyan", "magenta", "black", "many", "often",
    "quickly", "quick", "frequency", "period", "interval", "change", "changes", "changing", "goes", "stays",
    "works", "sees", "receive", "receives", "through", "limit", "limits", "rated", "rating", "range", "kill",
    "damage", "damaged", "melt", "smoke", "overheat", "fire", "break", "breaks", "blow", "blown", "trip", "tripped",
    "kind", "type", "which", "mean", "means", "purpose", "point", "circuit", "circuits", "project", "overview",
    "going", "hi", "hiya", "morning", "evening", "awesome", "cool", "perfect", "nice", "appreciate", "other",
    "cause", "causes", "wonder", "wondering", "tell", "figure", "wanted", "trying", "tried", "try", "work",
    "real", "lead", "leads", "loose", "leg", "legs", "cable", "mine", "sense", "hole", "breadboard", "row", "end",
    "ends", "plus", "minus", "positive", "negative", "terminal", "terminals", "anode", "cathode", "long", "shorter",
    "node", "nodes", "level", "levels", "number", "numbers", "does", "say", "said", "come", "comes", "came",
    "know", "knows", "mean", "same", "shine", "shines", "shining", "beep", "beeps", "sound", "sounds", "buzz",
    "buzzes", "buzzing", "spins", "rotate", "rotates", "full", "empty", "fully", "nothing", "anything", "every",
    "then", "than", "them", "they", "there", "their", "theirs", "what", "when", "whats", "help", "helps",
    "answer", "question", "safe", "unsafe", "okay", "alright", "drain", "drains", "life", "last", "lasts",
    "long", "hours", "enough", "lower", "raise", "double", "halve", "triple", "bigger", "smaller", "higher",
    "flashes", "fixed", "repair", "solve", "example", "hook", "dissipate", "dissipates", "dissipated", "pick",
    "recommend", "size", "imagine", "suppose", "cant", "could", "wouldnt", "couldnt", "shouldnt", "arent",
    "didnt", "havent", "hasnt", "wasnt", "werent", "youre", "theyre", "thats", "theres", "heres", "lets",
    "fade", "fades", "fading", "count", "counts", "counter", "counting", "beeping", "cycle", "cycles", "mix",
    "random", "sos", "morse", "traffic", "pattern", "variable", "function", "write", "writes", "line", "lines",
    "error", "errors", "compile", "upload", "start", "starts", "begin", "end", "fast", "slowly", "smooth",
    "button", "knob", "dial", "slider", "meaning", "sensor", "sensors", "sense", "detect", "detects", "measure",
    "temperature", "pressure", "force", "flex", "sound", "light", "object", "hand", "wall", "close", "closer",
    "farther", "further", "away", "near", "nearer", "value", "values", "percent", "volume", "pitch", "tone",
    "make", "makes", "made", "build", "built", "happen", "happening", "happened", "control", "controls", "drive",
    "drives", "driven", "pwm", "duty", "getting", "zero", "baud", "sup", "hola", "hallo", "bonjour", "salut",
    "ciao", "hoi", "buenas", "howdy", "greetings", "safer", "correctly", "difference", "milliseconds", "froze",
    "frozen", "freezes", "stuck", "infinite", "crash", "crashed", "hangs", "happened", "silent", "beeping", "noise",
    "buzzing", "turning", "baud", "aaa", "consumed", "consumes", "eats", "stronger", "comes", "order", "matter", "matters", "brightest", "dimmest", "faintly", "barely", "weak", "strong", "stronger",
    "hint", "clue", "step", "steps", "solution", "idea", "confused", "lost", "pass", "nudge",
};

const std::set<std::string_view>& knownWords() {
  static const std::set<std::string_view> KNOWN = [] {
    std::set<std::string_view> out(std::begin(COMMON_WORDS), std::end(COMMON_WORDS));
    static std::vector<std::string> partWords;
    for (const auto& row : PART_WORDS) {
      for (const auto phrase : row.words) {
        size_t i = 0;
        while (i < phrase.size()) {
          const size_t space = phrase.find(' ', i);
          const size_t end = space == std::string_view::npos ? phrase.size() : space;
          if (end > i) partWords.emplace_back(phrase.substr(i, end - i));
          i = end + 1;
        }
      }
      partWords.emplace_back(row.type);
    }
    for (const auto& w : partWords) out.insert(w);
    return out;
  }();
  return KNOWN;
}

bool isAsciiWord(const std::string& w) {
  return std::all_of(w.begin(), w.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

Words wordsOf(std::string_view text) {
  Words out;
  std::string word;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto u = static_cast<unsigned char>(ch);
    // An apostrophe is dropped ("don't", "it's"), but after the elided articles and pronouns of French
    // and Italian ("l'interrupteur", "d'accordo", "j'ai", "qu'est") it ends the word.
    const bool typographic = u == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\x99' || text[i + 2] == '\x98');
    if (ch == '\'' || typographic) {
      if (typographic) i += 2;
      static constexpr std::string_view ELIDED[] = {"l", "d", "j", "c", "s", "n", "m", "t", "qu", "un", "dell", "all", "nell", "sull"};
      std::string lower = word;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!word.empty() && std::find(std::begin(ELIDED), std::end(ELIDED), lower) != std::end(ELIDED)) {
        out.push_back(std::move(word));
        word.clear();
      }
      continue;
    }
    // Inverted question and exclamation marks end a word like any other punctuation.
    if (u == 0xC2 && i + 1 < text.size() && (text[i + 1] == '\xBF' || text[i + 1] == '\xA1')) {
      ++i;
      if (!word.empty()) out.push_back(std::move(word));
      word.clear();
      continue;
    }
    if (std::isalnum(u) || u >= 0x80) {
      if (u < 0x80) word += static_cast<char>(std::tolower(u));
      else word += ch;
      continue;
    }
    if (!word.empty()) out.push_back(std::move(word));
    word.clear();
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

size_t editDistance(std::string_view a, std::string_view b) {
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

bool isKnownWord(std::string_view word) {
  if (knownWords().count(word)) return true;
  // Plurals of known words.
  return word.size() > 3 && word.back() == 's' && knownWords().count(word.substr(0, word.size() - 1));
}

std::string mendedWord(const std::string& word) {
  if (word.size() < 4 || !isAsciiWord(word) || isKnownWord(word)) return word;
  if (std::any_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) return word;
  const size_t allowed = word.size() >= 7 ? 2 : 1;
  static const std::set<std::string_view> PART_NAMES = [] {
    std::set<std::string_view> out;
    for (const auto& row : PART_WORDS) {
      for (const auto w : row.words) {
        if (!w.empty() && w.find(' ') == std::string_view::npos) out.insert(w);
      }
    }
    return out;
  }();
  std::string_view best;
  size_t bestDistance = allowed + 1;
  for (const auto known : knownWords()) {
    if (known.size() < 3 || (known.size() > word.size() ? known.size() - word.size() : word.size() - known.size()) > allowed) continue;
    // The first letter is seldom the one mistyped.
    if (known[0] != word[0] && allowed < 2) continue;
    const size_t d = editDistance(word, known);
    // Between two words as near, the name of a part is the likelier meaning.
    if (d <= allowed && (d < bestDistance || (d == bestDistance && PART_NAMES.count(known) && !PART_NAMES.count(best)))) {
      bestDistance = d;
      best = known;
    }
  }
  return best.empty() ? word : std::string(best);
}

QuestionWords readQuestionWords(std::string_view text) {
  QuestionWords out;
  out.original = wordsOf(text);
  Words words;
  for (const auto& w : out.original) words.push_back(foldedToAscii(w));
  // The language: the lexicon whose own words the question uses most.
  const Lexicon* lexicon = nullptr;
  size_t bestHits = 0;
  for (const auto& lex : lexicons()) {
    size_t hits = 0;
    for (const auto& w : words) {
      if (!englishToo(w) && !isKnownWord(w) && std::find(lex.markers.begin(), lex.markers.end(), w) != lex.markers.end()) ++hits;
    }
    if (hits > bestHits) {
      bestHits = hits;
      lexicon = &lex;
    }
  }
  // One long word of a language is enough ("Qual è la tensione sul LED?"): no English word is a marker.
  bool longMarker = false;
  if (lexicon && bestHits == 1) {
    for (const auto& w : words) {
      if (w.size() >= 6 && std::find(lexicon->markers.begin(), lexicon->markers.end(), w) != lexicon->markers.end()) longMarker = true;
    }
  }
  if (lexicon && (bestHits >= 2 || (bestHits == 1 && (words.size() <= 3 || longMarker)))) {
    out.language = std::string(lexicon->language);
    Words english;
    for (size_t i = 0; i < words.size();) {
      bool matched = false;
      for (const auto& e : lexicon->entries) {
        const size_t space = e.from.find(' ');
        if (space != std::string_view::npos) {
          if (i + 1 < words.size() && words[i] == e.from.substr(0, space) && words[i + 1] == e.from.substr(space + 1)) {
            for (const auto& w : wordsOf(e.to)) english.push_back(w);
            i += 2;
            matched = true;
            break;
          }
        } else if (words[i] == e.from) {
          for (const auto& w : wordsOf(e.to)) english.push_back(w);
          ++i;
          matched = true;
          break;
        }
      }
      if (!matched) english.push_back(words[i++]);
    }
    words = std::move(english);
  }
  for (const auto& w : words) {
    std::string word = w;
    for (const auto& [from, to] : TEXT_SPEAK) {
      if (word == from) {
        word = std::string(to);
        break;
      }
    }
    if (std::find(std::begin(FILLER), std::end(FILLER), word) != std::end(FILLER)) continue;
    if (word == "whats") {
      out.words.push_back("what");
      out.words.push_back("is");
      continue;
    }
    out.words.push_back(mendedWord(word));
  }
  return out;
}

bool sameWord(const std::string& said, std::string_view word) {
  if (said == word) return true;
  if (said.size() == word.size() + 1 && said.back() == 's' && said.compare(0, word.size(), word) == 0) return true;
  // "switches", "boxes".
  const bool hissing = !word.empty() && (word.back() == 's' || word.back() == 'x' || word.back() == 'z' || word.back() == 'h');
  if (hissing && said.size() == word.size() + 2 && said.compare(said.size() - 2, 2, "es") == 0 && said.compare(0, word.size(), word) == 0) return true;
  return word.size() > 1 && word.back() == 'y' && said.size() == word.size() + 2 && said.compare(said.size() - 3, 3, "ies") == 0 &&
         said.compare(0, word.size() - 1, word.substr(0, word.size() - 1)) == 0;
}

namespace {
constexpr size_t PHRASE_MAX_WORDS = 8;
size_t phraseWords(std::string_view phrase, std::array<std::string_view, PHRASE_MAX_WORDS>& out) {
  size_t n = 0;
  for (size_t i = 0; i < phrase.size() && n < out.size();) {
    const auto letter = [&](size_t k) { return std::isalnum(static_cast<unsigned char>(phrase[k])) || static_cast<unsigned char>(phrase[k]) >= 0x80; };
    if (!letter(i)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < phrase.size() && letter(end)) ++end;
    out[n++] = phrase.substr(i, end - i);
    i = end;
  }
  return n;
}
}  // namespace

size_t phraseLength(std::string_view phrase) {
  std::array<std::string_view, PHRASE_MAX_WORDS> scratch;
  return phraseWords(phrase, scratch);
}

size_t phraseAt(const Words& words, std::string_view phrase, size_t from) {
  std::array<std::string_view, PHRASE_MAX_WORDS> wanted;
  const size_t n = phraseWords(phrase, wanted);
  if (n == 0 || words.size() < n) return std::string::npos;
  for (size_t i = from; i + n <= words.size(); ++i) {
    bool all = true;
    for (size_t k = 0; k < n && all; ++k) all = sameWord(words[i + k], wanted[k]);
    if (all) return i;
  }
  return std::string::npos;
}

bool hasAny(const Words& words, std::initializer_list<std::string_view> phrases) {
  return std::any_of(phrases.begin(), phrases.end(), [&](std::string_view p) { return has(words, p); });
}

}  // namespace vw
