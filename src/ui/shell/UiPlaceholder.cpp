// The windows library; its units arrive with the main window.
namespace Dorvo { void uiLibraryAnchor() {} }
